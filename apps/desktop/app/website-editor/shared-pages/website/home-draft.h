#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A rich-text document of the home draft. A document read from the saved home
// content lives inside the draft's canonical content, so an edit through the
// handle is an edit of the canonical content, and the other way round; a
// document made in the console lives on its own. Copies of a handle refer to
// the same document.
class HomeDocument {
  public:
    // A document of its own.
    explicit HomeDocument(Json document = Json::object());
    // The document at `place` inside `root`.
    HomeDocument(std::shared_ptr<Json> root, Json::json_pointer place);

    Json& get();
    const Json& get() const;
    // Replaces the document where it lives.
    void set(Json document);

    // An independent handle: the same place inside `to` when this one lives
    // inside `from`, otherwise a deep copy of its own.
    HomeDocument rebased(const std::shared_ptr<Json>& from, const std::shared_ptr<Json>& to) const;

  private:
    std::shared_ptr<Json> m_root;
    Json::json_pointer m_place;
};

// One button or category tile of the home page.
struct HomeLink {
    QString label;
    QString url;
    QString image; // empty when there is none; buttons never carry one

    // One link map of the home page's JSON form: "label" and "url" texts, "image" optional.
    static HomeLink fromJson(const Json& link);
    friend bool operator==(const HomeLink&, const HomeLink&) = default;
};

// One frequently asked question of the home page.
struct HomeFaq {
    QString id;
    QString question;
    HomeDocument answerDocument;

    // The plain text of the answer document.
    QString answer() const;
    // Replaces the answer document with one paragraph per piece of `text` split at "\n\n".
    void setAnswer(const QString& text);
};

// The editable home page: made from the saved home content, whose deep copy it
// keeps as its canonical content so that keys the draft does not model survive
// a save. Copying a draft copies everything, the canonical content included.
class HomeDraft {
  public:
    // Reads the saved home content strictly: a missing key or a value of another
    // kind raises FormatError naming the key. The content becomes the draft's
    // canonical content.
    static HomeDraft fromWebsiteContent(Json content);
    // Reads the flat JSON form of the home page; the draft has no canonical content.
    static HomeDraft fromJson(const Json& form);

    HomeDraft(const HomeDraft& other);
    HomeDraft& operator=(const HomeDraft& other);
    HomeDraft(HomeDraft&&) noexcept = default;
    HomeDraft& operator=(HomeDraft&&) noexcept = default;
    ~HomeDraft() = default;

    HomeDocument titleDocument;
    std::optional<HomeDocument> mobileTitle;
    QString mobileHeroImage;
    QString faqEyebrow;
    QString insuranceTitle;
    QString insuranceImage;
    QString insuranceHref;
    QString instagramFeedId;
    QString reviewsFeedId;
    QString subtitle;
    QString heroImage;
    QString tripsTitle;
    QString tripsSubtitle;
    QString faqTitle;
    QString faqSubtitle;
    QList<HomeLink> buttons;
    QList<HomeLink> links;
    QList<HomeFaq> faqs;
    // First number tried for the next new question id; never stored.
    qint64 nextFaqNumber = 0;

    // The saved home content the draft was made from (a deep copy), or null.
    const Json* canonicalContent() const { return m_canonical.get(); }
    Json* canonicalContent() { return m_canonical.get(); }

    // The plain text of the title document.
    QString title() const;

    // The home content to save: a new copy of the canonical content with the
    // draft written over it. Keys the draft does not model stay where they are;
    // "mobile_title" is appended when the loaded content lacked it. The result
    // shares nothing with the draft. StateError "This homepage has no canonical
    // website content." without canonical content; FormatError naming the key
    // when the canonical content lacks an object or list entry written here.
    Json toWebsiteContent() const;
    // The flat JSON form read by fromJson: "title" (plain text), "subtitle",
    // "heroImage", "buttons", "tripsTitle", "tripsSubtitle", "links", "faqTitle",
    // "faqSubtitle" and "faqs" (answers as plain text), in this order.
    Json toJson() const;

    // The featured trip ids, one per slot; empty without canonical content or
    // without the key. These three keys are optional: one holding something
    // else (null, a list that is not all texts, ...) reads as absent.
    QStringList featuredTripIds() const;
    // Writes a trip id into an existing slot of the canonical "featured_trip_ids".
    void setFeaturedTrip(qsizetype slot, const QString& tripId);
    // The canonical "postcard_images" map itself, so that changes of an entry
    // change the canonical content; a fresh empty map, stored nowhere, when
    // there is no canonical content or no such map.
    Json& postcardImages();
    // The canonical "postcard_note" document, or nothing (also when it is no map).
    std::optional<Json> postcardNote() const;
    void setPostcardNote(Json document);

    // Appends an empty question with the id "new-<n>", n the first number from
    // nextFaqNumber upwards that no question uses.
    HomeFaq& addFaq();

  private:
    HomeDraft() = default;
    Json& canonicalForWriting();

    std::shared_ptr<Json> m_canonical;
    Json m_loosePostcardImages;
};

// A rich-text document of one paragraph per piece of `text` split at "\n\n".
Json plainDocument(const QString& text);
// The plain text of a rich-text document: every text node, each paragraph and
// heading followed by "\n\n", white space around the whole removed. Raises
// FormatError for a document of another shape.
QString documentText(const Json& document);
