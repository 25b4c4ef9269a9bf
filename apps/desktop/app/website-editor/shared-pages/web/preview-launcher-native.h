#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Hands a finished home page to the host program, which opens it in the
// browser: the method "open" of the host channel "tarnwick-ops/home-preview"
// with the page as its only argument. Holds nothing; make one per preview.
class PreviewTarget {
  public:
    // Completes once the host has answered; a host error is thrown as the
    // ChannelError it sent (its code and message).
    QCoro::Task<> show(QString page) const;
};
