#pragma once

#include "foundation/settings.h"

#include <QWidget>

// The page of the Pages tab "Favicon & Links": the website's favicon as a
// browser tab shows it and the picture and title of a shared link to the home
// page. Everything on it is fixed: it reads no draft and calls no service.
class FaviconLinksPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int leftPanelWidth = 240;
    static constexpr int cardMaximumWidth = 440;

    explicit FaviconLinksPage(const Settings& settings = Settings::build(), QWidget* parent = nullptr);
};
