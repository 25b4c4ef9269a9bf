/*
 * Turns saved home-page content into an editable draft and back, keeping the loaded JSON tree as a
 * canonical copy that saving starts from. Loading flattens the content into form JSON and runs it
 * through HomeDraft::fromJson, then swaps the plain documents built there for HomeDocument handles
 * into the canonical tree, so editing such a document edits that tree. The other fields are plain
 * values that toWebsiteContent writes over a copy of the tree. A draft made from form JSON has no
 * canonical tree: it can be turned into form JSON again, but not into website content.
 */
#include "website-editor/shared-pages/website/home-draft.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/json-read.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString storedSubject = QStringLiteral("Home content");
const QString formSubject = QStringLiteral("Home page form");
const QString documentSubject = QStringLiteral("Rich-text document");

Json::json_pointer place(const std::string& path) {
    return Json::json_pointer(path);
}

// Walks the tree without recursion, so a deeply nested document cannot exhaust the stack.
QString documentTextAt(const JsonRead& document) {
    // One node on the way from the root to the node being read; the root's index is a filler that
    // pathOf skips.
    struct Frame {
        const Json* node;
        std::size_t index; // within the parent's content
        std::size_t next;  // next child to visit
    };
    std::vector<Frame> stack;
    // `depth` counts frames with the root included, so level 1 is the first one with a real index.
    // Three frames with the indexes 0, 0 and 1 give ".document.content[0].content[1]".
    const auto pathOf = [&](std::size_t depth) {
        QString path = QStringLiteral(".document");
        for (std::size_t level = 1; level < depth; ++level)
            path += QStringLiteral(".content[") + QString::number(stack[level].index) + u']';
        return path;
    };
    QString buffer;
    const auto enter = [&](const Json& node, std::size_t index) {
        // Pushed before the check below, so that the path in the error includes this node's own
        // index.
        stack.push_back({&node, index, 0});
        if (!node.is_object())
            document.failBelow(pathOf(stack.size()), QStringLiteral("a map"), &node);
        // A missing text adds nothing, and one of another kind is added as its JSON encoding
        // instead of being refused.
        const Json& text = member(node, "text");
        if (text.is_string())
            buffer += textOf(text);
        else if (!text.is_null())
            buffer += QString::fromUtf8(encodeJson(text));
    };
    enter(document["document"].map(), 0);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Json& content = member(*frame.node, "content");
        if (!content.is_null() && !content.is_array())
            document.failBelow(pathOf(stack.size()) + QStringLiteral(".content"), QStringLiteral("a list"),
                               &content);
        if (content.is_array() && frame.next < content.size()) {
            // The index is copied out and the loop restarted right after the push, because `enter`
            // may reallocate the stack and leave `frame` dangling.
            const std::size_t index = frame.next++;
            enter(content[index], index);
            continue;
        }
        // Reached once the children are done, so the blank line follows the whole block:
        // paragraphs "A" and "B" give "A\n\nB\n\n", which is trimmed to "A\n\nB".
        const Json& type = member(*frame.node, "type");
        if (type == "paragraph" || type == "heading")
            buffer += QStringLiteral("\n\n");
        stack.pop_back();
    }
    return trimText(buffer);
}

// A rich-text document read from stored content: a map whose text can be read.
QString storedDocumentText(const JsonRead& document) {
    document.map();
    return documentTextAt(document);
}

} // namespace

// ---------------------------------------------------------------- HomeDocument

HomeDocument::HomeDocument(Json document) : m_root(std::make_shared<Json>(std::move(document))) {}

HomeDocument::HomeDocument(std::shared_ptr<Json> root, Json::json_pointer place)
    : m_root(std::move(root)), m_place(std::move(place)) {}

// Resolves the place anew on each call, so the handle keeps no pointer into the tree that a change
// elsewhere could invalidate. `at` throws when the place is gone, where operator[] could create
// it.
Json& HomeDocument::get() {
    return m_place.empty() ? *m_root : m_root->at(m_place);
}

const Json& HomeDocument::get() const {
    const Json& root = *m_root;
    return m_place.empty() ? root : root.at(m_place);
}

// Assigns through get(), so other handles to the same document see the new value too.
void HomeDocument::set(Json document) {
    get() = std::move(document);
}

HomeDocument HomeDocument::rebased(const std::shared_ptr<Json>& from, const std::shared_ptr<Json>& to) const {
    // The place is carried over without looking it up, so `to` must already hold a copy of `from`
    // for it to resolve. A document with a root of its own falls through and is copied by value.
    if (from && m_root == from && !m_place.empty())
        return HomeDocument(to, m_place);
    return HomeDocument(get());
}

// ---------------------------------------------------------------- HomeLink, HomeFaq

HomeLink HomeLink::fromJson(const Json& link) {
    // This reader starts afresh at the link and does not know its position in a list, which is why
    // HomeDraft::fromJson first checks each item through its own indexed reader.
    const JsonRead read(formSubject + QStringLiteral(" link"), link);
    return HomeLink{read["label"].text(), read["url"].text(),
                    read["image"].textOrNothing().value_or(QString())};
}

QString HomeFaq::answer() const {
    return documentText(answerDocument.get());
}

void HomeFaq::setAnswer(const QString& text) {
    // For a loaded question this changes the canonical content as well, and formatting in the old
    // answer is lost.
    answerDocument.set(plainDocument(text));
}

// ---------------------------------------------------------------- HomeDraft

HomeDraft HomeDraft::fromJson(const Json& form) {
    // The form carries plain text, so the title and the answers become new documents of their own.
    // Fields the form does not have, such as faqEyebrow and the insurance texts, keep their
    // defaults.
    const JsonRead read(formSubject, form);
    HomeDraft draft;
    draft.titleDocument = HomeDocument(plainDocument(read["title"].text()));
    draft.subtitle = read["subtitle"].text();
    draft.heroImage = read["heroImage"].text();
    draft.tripsTitle = read["tripsTitle"].text();
    draft.tripsSubtitle = read["tripsSubtitle"].text();
    draft.faqTitle = read["faqTitle"].text();
    draft.faqSubtitle = read["faqSubtitle"].text();
    for (const char* key : {"buttons", "links"}) {
        const JsonRead items = read[key];
        // Compared as a std::string because == on two char pointers would compare addresses.
        QList<HomeLink>& target = std::string(key) == "buttons" ? draft.buttons : draft.links;
        for (std::size_t i = 0; i < items.list().size(); ++i) {
            items[i].map();
            target.append(HomeLink::fromJson(items[i].value()));
        }
    }
    const JsonRead faqs = read["faqs"];
    for (std::size_t i = 0; i < faqs.list().size(); ++i) {
        const JsonRead faq = faqs[i];
        draft.faqs.append(HomeFaq{faq["id"].text(), faq["question"].text(),
                                  HomeDocument(plainDocument(faq["answer"].text()))});
    }
    return draft;
}

HomeDraft HomeDraft::fromWebsiteContent(Json content) {
    // The content is read where it will live: the draft's canonical copy.
    auto canonical = std::make_shared<Json>(std::move(content));
    const JsonRead stored(storedSubject, *canonical);
    stored.map();

    // The flat form of the stored content, read strictly.
    Json form = Json::object();
    // Reading the text also checks the document's shape. The structure dropped here is not lost,
    // since the title is pointed back at the stored document below.
    form["title"] = jsonText(storedDocumentText(stored["title"]));
    form["subtitle"] = jsonText(stored["subtitle"].text());
    form["heroImage"] = jsonText(stored["hero_image"]["src"].text());
    form["tripsTitle"] = jsonText(stored["trips_title"].text());
    form["tripsSubtitle"] = jsonText(stored["trips_subtitle"].text());
    form["faqTitle"] = jsonText(stored["faq_title"].text());
    form["faqSubtitle"] = jsonText(stored["faq_subtitle"].text());
    Json buttons = Json::array();
    const JsonRead storedButtons = stored["buttons"];
    for (std::size_t i = 0; i < storedButtons.list().size(); ++i) {
        const JsonRead button = storedButtons[i];
        // A null destination becomes an empty url, which toWebsiteContent turns back into null.
        // Buttons get no "image" key here, and HomeLink::fromJson accepts that.
        buttons.push_back({{"label", jsonText(button["label"].text())},
                           {"url", jsonText(button["href"].textOrNull().value_or(QString()))}});
    }
    form["buttons"] = std::move(buttons);
    Json links = Json::array();
    const JsonRead tiles = stored["tiles"];
    for (std::size_t i = 0; i < tiles.list().size(); ++i) {
        const JsonRead tile = tiles[i];
        // A tile must have a destination text, while its image source may be null.
        links.push_back({{"label", jsonText(tile["label"].text())},
                         {"url", jsonText(tile["href"].text())},
                         {"image", jsonText(tile["image"]["src"].textOrNull().value_or(QString()))}});
    }
    form["links"] = std::move(links);
    Json faqs = Json::array();
    const JsonRead storedFaqs = stored["faqs"];
    for (std::size_t i = 0; i < storedFaqs.list().size(); ++i) {
        const JsonRead faq = storedFaqs[i];
        faqs.push_back({{"id", jsonText(faq["id"].text())},
                        {"question", jsonText(faq["question"].text())},
                        {"answer", jsonText(storedDocumentText(faq["answer"]))}});
    }
    form["faqs"] = std::move(faqs);

    HomeDraft draft = fromJson(form);

    // The documents live inside the canonical copy from here on.
    draft.m_canonical = std::move(canonical);
    // Replaces the plain document that fromJson built, bringing back the stored structure and
    // formatting.
    draft.titleDocument = HomeDocument(draft.m_canonical, place("/title"));
    // Moving the shared_ptr handed over ownership without moving the Json itself, so `stored`
    // still reads the same tree.
    const JsonRead mobileTitle = stored["mobile_title"];
    if (!mobileTitle.isNothing()) {
        // Called for its checks alone: a mobile title that cannot be read fails at load and not at
        // first use.
        storedDocumentText(mobileTitle);
        draft.mobileTitle = HomeDocument(draft.m_canonical, place("/mobile_title"));
    }
    // fromJson appended the questions in stored order, so the list index is also the index in the
    // canonical "faqs": question 0 gets "/faqs/0/answer". A handle keeps that place even if the
    // draft's list is reordered later.
    for (qsizetype i = 0; i < draft.faqs.size(); ++i)
        draft.faqs[i].answerDocument =
            HomeDocument(draft.m_canonical, place("/faqs/" + std::to_string(i) + "/answer"));

    // The flat form has no keys for these fields, so they are read straight from the stored
    // content.
    draft.mobileHeroImage = stored["mobile_hero_image"]["src"].text();
    draft.faqEyebrow = stored["faq_eyebrow"].text();
    const JsonRead insurance = stored["insurance"];
    draft.insuranceTitle = insurance["title"].text();
    draft.insuranceImage = insurance["image"]["src"].text();
    draft.insuranceHref = insurance["href"].text();
    draft.instagramFeedId = stored["instagram_widget_id"].text();
    draft.reviewsFeedId = stored["reviews_widget_id"].text();
    return draft;
}

// Written by hand because a defaulted copy would share m_canonical, and an edit in one draft would
// then show in the other. A member added to the class must be added here too, or copies get its
// default value.
HomeDraft::HomeDraft(const HomeDraft& other)
    : mobileHeroImage(other.mobileHeroImage), faqEyebrow(other.faqEyebrow),
      insuranceTitle(other.insuranceTitle), insuranceImage(other.insuranceImage),
      insuranceHref(other.insuranceHref), instagramFeedId(other.instagramFeedId),
      reviewsFeedId(other.reviewsFeedId), subtitle(other.subtitle), heroImage(other.heroImage),
      tripsTitle(other.tripsTitle), tripsSubtitle(other.tripsSubtitle), faqTitle(other.faqTitle),
      faqSubtitle(other.faqSubtitle), buttons(other.buttons), links(other.links),
      nextFaqNumber(other.nextFaqNumber),
      m_canonical(other.m_canonical ? std::make_shared<Json>(*other.m_canonical) : nullptr),
      m_loosePostcardImages(other.m_loosePostcardImages) {
    // Done in the body because m_canonical is declared after the documents, so the new tree would
    // not exist yet in their initialisers.
    titleDocument = other.titleDocument.rebased(other.m_canonical, m_canonical);
    if (other.mobileTitle)
        mobileTitle = other.mobileTitle->rebased(other.m_canonical, m_canonical);
    for (const HomeFaq& faq : other.faqs)
        faqs.append(
            HomeFaq{faq.id, faq.question, faq.answerDocument.rebased(other.m_canonical, m_canonical)});
}

// The copy is complete before this draft is touched, so a throw while copying leaves it unchanged.
// The temporary selects the move assignment, which takes over the new tree together with the
// handles into it.
HomeDraft& HomeDraft::operator=(const HomeDraft& other) {
    if (this != &other)
        *this = HomeDraft(other);
    return *this;
}

QString HomeDraft::title() const {
    return documentText(titleDocument.get());
}

Json HomeDraft::toWebsiteContent() const {
    if (!m_canonical)
        throw StateError(QStringLiteral("This homepage has no canonical website content."));
    Json content = *m_canonical;

    // Every entry written below must already be there: check them all before the
    // first write, so a failing check creates nothing.
    {
        const JsonRead stored(storedSubject, content);
        stored.map();
        stored["hero_image"].map();
        stored["mobile_hero_image"].map();
        const JsonRead storedButtons = stored["buttons"];
        storedButtons.list();
        // Buttons are matched by position, so a draft with three buttons over two stored ones
        // fails here at index 2.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            storedButtons[std::size_t(i)].map();
        const JsonRead tiles = stored["tiles"];
        tiles.list();
        for (qsizetype i = 0; i < links.size(); ++i)
            tiles[std::size_t(i)]["image"].map();
        stored["insurance"]["image"].map();
    }

    // Handles of loaded documents read m_canonical and not `content`, so the order of these writes
    // does not affect what they return.
    content["title"] = titleDocument.get();
    content["mobile_title"] = mobileTitle ? mobileTitle->get() : Json();
    content["subtitle"] = jsonText(subtitle);
    content["hero_image"]["src"] = jsonText(heroImage);
    content["mobile_hero_image"]["src"] = jsonText(mobileHeroImage);
    content["trips_title"] = jsonText(tripsTitle);
    content["trips_subtitle"] = jsonText(tripsSubtitle);
    content["faq_eyebrow"] = jsonText(faqEyebrow);
    content["faq_title"] = jsonText(faqTitle);
    content["faq_subtitle"] = jsonText(faqSubtitle);
    // Questions are rebuilt in the draft's order, so they can be added, removed and moved, but
    // stored keys beyond these three are not carried over. Buttons and tiles are updated in place
    // instead and keep their other keys.
    Json storedFaqs = Json::array();
    for (const HomeFaq& faq : faqs)
        storedFaqs.push_back({{"id", jsonText(faq.id)},
                              {"question", jsonText(faq.question)},
                              {"answer", faq.answerDocument.get()}});
    content["faqs"] = std::move(storedFaqs);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const HomeLink& button = buttons[i];
        Json& stored = content["buttons"][std::size_t(i)];
        stored["label"] = jsonText(button.label);
        stored["href"] = button.url.isEmpty() ? Json() : jsonText(button.url);
        // A button with a destination no longer opens a form.
        if (!button.url.isEmpty())
            stored["form_id"] = nullptr;
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        const HomeLink& link = links[i];
        Json& stored = content["tiles"][std::size_t(i)];
        stored["label"] = jsonText(link.label);
        stored["href"] = jsonText(link.url);
        stored["image"]["src"] = jsonText(link.image);
    }
    Json& insurance = content["insurance"];
    insurance["title"] = jsonText(insuranceTitle);
    insurance["image"]["src"] = jsonText(insuranceImage);
    insurance["href"] = jsonText(insuranceHref);
    content["instagram_widget_id"] = jsonText(instagramFeedId);
    content["reviews_widget_id"] = jsonText(reviewsFeedId);
    return content;
}

Json HomeDraft::toJson() const {
    // Serves both lists, so buttons also get an "image" here, which fromJson reads back.
    const auto linkList = [](const QList<HomeLink>& items) {
        Json list = Json::array();
        for (const HomeLink& item : items)
            list.push_back({{"label", jsonText(item.label)},
                            {"url", jsonText(item.url)},
                            {"image", jsonText(item.image)}});
        return list;
    };
    Json form = Json::object();
    // Flattened to text: a draft read back from this form has plain paragraphs in place of the
    // original formatting.
    form["title"] = jsonText(title());
    form["subtitle"] = jsonText(subtitle);
    form["heroImage"] = jsonText(heroImage);
    form["buttons"] = linkList(buttons);
    form["tripsTitle"] = jsonText(tripsTitle);
    form["tripsSubtitle"] = jsonText(tripsSubtitle);
    form["links"] = linkList(links);
    form["faqTitle"] = jsonText(faqTitle);
    form["faqSubtitle"] = jsonText(faqSubtitle);
    Json questions = Json::array();
    for (const HomeFaq& faq : faqs)
        questions.push_back({{"id", jsonText(faq.id)},
                             {"question", jsonText(faq.question)},
                             {"answer", jsonText(faq.answer())}});
    form["faqs"] = std::move(questions);
    return form;
}

// Guards the setters that write straight into the canonical content: without one they throw
// instead of losing the change.
Json& HomeDraft::canonicalForWriting() {
    if (!m_canonical)
        throw StateError(QStringLiteral("This homepage has no canonical website content."));
    return *m_canonical;
}

QStringList HomeDraft::featuredTripIds() const {
    if (!m_canonical)
        return {};
    const Json& ids = member(*m_canonical, "featured_trip_ids");
    // One entry of another kind empties the whole result, because skipping it would shift the
    // slots: from ["a", null, "c"], "c" would land in slot 1 while setFeaturedTrip knows it as
    // slot 2.
    if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const Json& id) { return id.is_string(); }))
        return {};
    QStringList texts;
    texts.reserve(qsizetype(ids.size()));
    for (const Json& id : ids)
        texts.append(textOf(id));
    return texts;
}

void HomeDraft::setFeaturedTrip(qsizetype slot, const QString& tripId) {
    Json& canonical = canonicalForWriting();
    // Checked first because operator[] below would add a missing key as null.
    JsonRead(storedSubject, canonical)["featured_trip_ids"].list();
    Json& ids = canonical["featured_trip_ids"];
    // Slots can be replaced but not added: with three ids, 0 to 2 are accepted and 3 throws.
    if (slot < 0 || std::size_t(slot) >= ids.size())
        throw ArgumentError(QStringLiteral("There is no featured trip slot ") + QString::number(slot) + u'.');
    ids[std::size_t(slot)] = jsonText(tripId);
}

Json& HomeDraft::postcardImages() {
    if (m_canonical && member(*m_canonical, "postcard_images").is_object())
        return (*m_canonical)["postcard_images"];
    // Emptied on each such call, which also clears what was written through a reference returned
    // earlier.
    m_loosePostcardImages = Json::object();
    return m_loosePostcardImages;
}

std::optional<Json> HomeDraft::postcardNote() const {
    if (!m_canonical || !member(*m_canonical, "postcard_note").is_object())
        return std::nullopt;
    // Returned as a copy, so a changed note has to be handed back through setPostcardNote.
    return member(*m_canonical, "postcard_note");
}

void HomeDraft::setPostcardNote(Json document) {
    // The note may be absent beforehand, unlike a featured trip slot; operator[] then adds the
    // key.
    canonicalForWriting()["postcard_note"] = std::move(document);
}

HomeFaq& HomeDraft::addFaq() {
    // With "new-0" and "new-1" in use and the counter at 0, the new id is "new-2" and the counter
    // moves to 3. As the counter moves past each number it hands out, removing that question does
    // not free its id for the next call.
    qint64 n = nextFaqNumber;
    for (;;) {
        const QString candidate = QStringLiteral("new-") + QString::number(n);
        bool used = false;
        for (const HomeFaq& faq : std::as_const(faqs)) {
            if (faq.id == candidate) {
                used = true;
                break;
            }
        }
        if (!used)
            break;
        ++n;
    }
    nextFaqNumber = n + 1;
    // The answer stands outside the canonical content until toWebsiteContent writes it out. The
    // reference returned points into the list, so a later append can invalidate it.
    faqs.append(HomeFaq{QStringLiteral("new-") + QString::number(n), QString(),
                        HomeDocument(plainDocument(QString()))});
    return faqs.last();
}

// ---------------------------------------------------------------- documents

Json plainDocument(const QString& text) {
    // "A\n\n\n\nB" splits into "A", "" and "B" and so gives three paragraphs, which documentText
    // reads back as the same text. Empty text gives one empty paragraph, and a single "\n" stays
    // inside its piece.
    Json paragraphs = Json::array();
    for (const QString& piece : text.split(QStringLiteral("\n\n"))) {
        Json paragraph = {{"type", "paragraph"}};
        // An empty piece gets no text node, since the ProseMirror model beneath Tiptap does not
        // allow empty ones.
        if (!piece.isEmpty())
            paragraph["content"] = Json::array({{{"type", "text"}, {"text", jsonText(piece)}}});
        paragraphs.push_back(std::move(paragraph));
    }
    return {{"format", "tiptap-v1"}, {"document", {{"type", "doc"}, {"content", std::move(paragraphs)}}}};
}

QString documentText(const Json& document) {
    return documentTextAt(JsonRead(documentSubject, document));
}
