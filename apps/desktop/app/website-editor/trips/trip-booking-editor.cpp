/*
 * Edits the spot types and add-ons in a trip's catalogue row and converts their prices between
 * typed dollars and stored cents. A ProductBox holds no product: its handlers send a product id
 * and a small change function to TripBookingEditor, which applies it to a copy of the row and
 * stores that through EditorState::editTrip. The way back is EditorState::changed, which runs
 * refresh(); this reads the row again and has each box show its product. Since a refresh can come
 * while someone is typing, a price text that already means the stored value is left alone.
 */
#include "website-editor/trips/trip-booking-editor.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/controls/basic-controls.h"
#include "website-editor/shared-pages/controls/draft-field.h"
#include "website-editor/shared-pages/controls/editor-icons.h"
#include "website-editor/shared-pages/controls/notice.h"
#include "website-editor/shared-pages/controls/panels.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtNumeric>
#include <algorithm>
#include <optional>

namespace {

const QColor iconInk(0x3d, 0x4a, 0x55);

// showProducts() tells the two lists apart by comparing this pointer, not the characters, so
// callers must pass these constants and not a literal with the same text.
const char* const spotTypes = "spot_types";
const char* const addOns = "add_ons";

// What a price field's text stores: its cents, or for a text that is no amount
// null (the total price) or 0 (the deposit, so that the deposit stays on).
Json storedAmount(const QString& text, bool deposit) {
    if (const std::optional<qint64> cents = amountCents(text))
        return *cents;
    // showProduct() reads a null deposit as "no deposit" and hides its field, so clearing the text
    // must store 0 or the field would vanish during typing.
    return deposit ? Json(0) : Json();
}

Json* productIn(Json& row, const char* list, const QString& productId) {
    // On a missing key this operator[] inserts null, which the array check below then turns away.
    // The pointer returned further down points into `row` and holds until the list is changed.
    Json& products = row[list];
    if (!products.is_array())
        return nullptr;
    for (Json& product : products) {
        if (product.is_object() && textOf(member(product, "id")) == productId)
            return &product;
    }
    return nullptr;
}

QStringList productIds(const Json& products) {
    QStringList ids;
    if (!products.is_array())
        return ids;
    // One id per element, in order and without skipping, because showProducts() uses a place in
    // this list as an index into the products.
    for (const Json& product : products)
        ids << textOf(member(product, "id"));
    return ids;
}

QPushButton* addButton(const QString& text, QWidget* parent) {
    auto* button = actionButton(text, QStringLiteral("outlined"), parent);
    button->setIcon(opsIcon(OpsIcon::Plus, iconInk));
    button->setIconSize(QSize(16, 16));
    return button;
}

// A money field: the hint "0.00" and a keyboard for numbers with a point.
DraftField* moneyField(const QString& label, const DraftField::ChangeHandler& onChanged, const QString& help,
                       QWidget* parent) {
    auto* field = new DraftField(label, QString(), onChanged, 1, QStringLiteral("0.00"), help, parent);
    // The hint steers on-screen keyboards but does not limit what can be typed; amountCents()
    // decides what counts as an amount.
    field->editor()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Shows the stored amount unless the field's text already stands for it, so
// that "12." being typed is not rewritten to "12.00".
void showAmount(DraftField* field, const Json& stored, bool deposit) {
    // The comparison is by meaning: "12." stands for 1200, so a stored 1200 leaves it as typed,
    // while a stored 1500 replaces it with "15.00".
    if (storedAmount(field->text(), deposit) != stored)
        field->setValue(amountText(stored));
}

} // namespace

std::optional<qint64> amountCents(const QString& text) {
    static const QRegularExpression pattern = wholePattern(QStringLiteral("[0-9]+(\\.[0-9]{0,2})?"));
    // Past this check the text has at least one digit before the point and nothing but digits
    // around it, which the digitValue() and toLongLong() calls below rely on.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString dollars = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    qint64 cents = 0;
    for (const QChar digit : dollars) {
        // Both helpers return true on overflow, so a very long number is refused instead of
        // wrapping round to a wrong price.
        if (qMulOverflow(cents, qint64(10), &cents) ||
            qAddOverflow(cents, qint64(digit.digitValue()), &cents))
            return std::nullopt;
    }
    // Padding on the right gives the digits their place value: "5" becomes "50", so "12.5" is 1250
    // cents and not 1205; an empty fraction becomes "00".
    const qint64 hundredths = fraction.leftJustified(2, QLatin1Char('0')).toLongLong();
    // The largest amount that passes is 92233720368547758.07, which is exactly the highest qint64;
    // one cent more gives nothing.
    if (qMulOverflow(cents, qint64(100), &cents) || qAddOverflow(cents, hundredths, &cents))
        return std::nullopt;
    return cents;
}

QString amountText(const Json& cents) {
    if (!cents.is_number_integer())
        return {};
    // Unsigned numbers are kept apart, because one above the qint64 range would come out negative
    // if read as signed.
    const bool negative = !cents.is_number_unsigned() && cents.get<qint64>() < 0;
    // Subtracting from zero in unsigned arithmetic also works for the lowest qint64, whose
    // negation would overflow: -1250 gives 1250, shown as "-12.50".
    const quint64 magnitude = cents.is_number_unsigned() ? cents.get<quint64>()
                              : negative                 ? quint64(0) - quint64(cents.get<qint64>())
                                                         : quint64(cents.get<qint64>());
    // The remainder is padded on the left, so 5 cents read "0.05" and not "0.5".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

QString newProductId(const RandomBytes& random) {
    const QByteArray bytes = random(16);
    if (bytes.size() < 16)
        throw StateError(QStringLiteral("The random source gave too few bytes."));
    QString id = QStringLiteral("product-");
    for (int i = 0; i < 16; ++i)
        id += QLatin1Char("0123456789abcdef"[quint8(bytes[i]) % 16]);
    return id;
}

Json newTripCatalogRow(const TripDraft& trip) {
    return Json{{"trip_id", jsonText(trip.id)},
                {"title", jsonText(trip.title)},
                {"start_date", jsonText(trip.startDate)},
                {"end_date", jsonText(trip.endDate)},
                {"total_spots", wholeNumberOrNull(trip.totalSeats)},
                {"filled_spots", wholeNumberOrNull(trip.filledSeats)},
                {"limited_spots_threshold", wholeNumberOrNull(trip.limitedSpotsThreshold)},
                {"expiration_days", wholeNumberOrNull(trip.expirationDays)},
                {"publication", "draft"},
                {"currency", "usd"},
                {"spot_types", Json::array()},
                {"add_ons", Json::array()}};
}

// ---- ProductBox

ProductBox::ProductBox(QString productId, bool spotType, Change change, QWidget* parent)
    : QFrame(parent), m_productId(std::move(productId)), m_spotType(spotType), m_change(std::move(change)) {
    setObjectName(QStringLiteral("ProductBox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 18);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout();
    m_kind = plainLabel(QString(), QStringLiteral("ProductKind"), this);
    top->addWidget(m_kind, 1);
    m_remove = actionButton(QStringLiteral("Remove product"), QStringLiteral("icon"), this);
    m_remove->setText(QString());
    m_remove->setIcon(opsIcon(OpsIcon::Close, iconInk));
    m_remove->setIconSize(QSize(16, 16));
    m_remove->setToolTip(QStringLiteral("Remove product"));
    connect(m_remove, &QPushButton::clicked, this, [this] { emit removeRequested(m_productId); });
    top->addWidget(m_remove);
    layout->addLayout(top);

    const QString id = m_productId;
    m_title = new DraftField(
        spotType ? QStringLiteral("Spot type title") : QStringLiteral("Product title"), QString(),
        [this, id](const QString& text) {
            m_change(id, [text](Json& product) { product["title"] = jsonText(text); });
        },
        1, QString(), QString(), this);
    layout->addWidget(m_title);
    m_total = moneyField(
        QStringLiteral("Total price (USD)"),
        [this, id](const QString& text) {
            m_change(id, [text](Json& product) { product["total_price"] = storedAmount(text, false); });
        },
        QString(), this);
    layout->addWidget(m_total);
    m_deposit = new QCheckBox(QStringLiteral("Deposit available"), this);
    m_deposit->setObjectName(QStringLiteral("Switch"));
    // Listens to clicked, not toggled: setChecked() in showProduct() emits no clicked, so showing
    // a product does not write to the row.
    connect(m_deposit, &QCheckBox::clicked, this, [this, id](bool on) {
        // Switching off stores null and drops the earlier price; switching on again starts from 0.
        m_change(id, [on](Json& product) { product["deposit_price"] = on ? Json(0) : Json(); });
    });
    layout->addWidget(m_deposit);
    m_depositPrice = moneyField(
        QStringLiteral("Deposit price (USD)"),
        [this, id](const QString& text) {
            m_change(id, [text](Json& product) { product["deposit_price"] = storedAmount(text, true); });
        },
        QStringLiteral("Due today when a deposit is selected. The rest remains on the booking."), this);
    m_depositPrice->setVisible(false);
    layout->addWidget(m_depositPrice);
}

void ProductBox::showProduct(const Json& product, int position) {
    // Any category other than "medical", a missing one included, is shown as non-medical.
    if (m_spotType)
        m_kind->setText(textOf(member(product, "category")) == QStringLiteral("medical")
                            ? QStringLiteral("Medical spot")
                            : QStringLiteral("Non-medical spot"));
    else
        m_kind->setText(QStringLiteral("Add-on product"));
    const QString title = textOf(member(product, "title"));
    m_title->setValue(title);
    // Every box has one: the name says which product it removes (its title, else its kind and place).
    const QString named = trimText(title);
    // A title of blanks counts as none: an untitled medical spot at position 1 gives "Remove
    // product Medical spot 2".
    m_remove->setAccessibleName(QStringLiteral("Remove product ") +
                                (named.isEmpty() ? m_kind->text() + QLatin1Char(' ') + QString::number(position + 1)
                                                 : named));
    showAmount(m_total, member(product, "total_price"), false);

    const Json& deposit = member(product, "deposit_price");
    const bool on = !deposit.is_null();
    m_deposit->setChecked(on);
    // A field still hidden here belongs to a deposit that has just come on, so its text is
    // rewritten without comparing; otherwise a leftover empty text, which also stands for 0, would
    // stay instead of "0.00". isHidden() is used because isVisible() is false as well while a
    // parent is hidden. The check must come before the setVisible() below.
    if (on && m_depositPrice->isHidden())
        m_depositPrice->setValue(amountText(deposit));
    else if (on)
        showAmount(m_depositPrice, deposit, true);
    m_depositPrice->setVisible(on);
}

// ---- TripBookingEditor

TripBookingEditor::TripBookingEditor(EditorState& state, std::shared_ptr<TripDraft> trip, bool websiteLoaded,
                                     RandomBytes random, QWidget* parent)
    : QWidget(parent), m_state(state), m_trip(std::move(trip)), m_websiteLoaded(websiteLoaded),
      m_random(std::move(random)) {
    setObjectName(QStringLiteral("TripBookingEditor"));
    // Must precede refresh(), which uses the two KeyedBlocks. Without a loaded website build()
    // leaves them null, and refresh() returns before touching them.
    build();
    connect(&m_state, &EditorState::changed, this, &TripBookingEditor::refresh);
    refresh();
}

QWidget* TripBookingEditor::heading(const QString& text, const QString& objectName) {
    return plainLabel(text, objectName, this);
}

void TripBookingEditor::build() {
    auto* layout = new QVBoxLayout(this);
    marginFree(layout, 14);
    if (!m_websiteLoaded) {
        layout->addWidget(
            new Note(QStringLiteral("Load the saved website to connect the sandbox trip catalog."), this));
        layout->addStretch(1);
        return;
    }
    layout->addWidget(heading(QStringLiteral("Spots & payments"), QStringLiteral("TabHeading")));
    layout->addWidget(new Note(
        QStringLiteral("Sandbox only. These trip settings are shared by the website and customer app."),
        this));
    layout->addWidget(heading(QStringLiteral("Capacity, badge and removal settings are in Details."),
                              QStringLiteral("TabText")));
    layout->addWidget(dividerLine(this));

    layout->addWidget(heading(QStringLiteral("Spot types"), QStringLiteral("TabSubheading")));
    auto* spots = new QVBoxLayout();
    spots->setSpacing(12);
    layout->addLayout(spots);
    m_spotBoxes = std::make_unique<KeyedBlocks>(spots);
    auto* spotButtons = new QHBoxLayout();
    spotButtons->setSpacing(10);
    auto* medical = addButton(QStringLiteral("Medical spot"), this);
    auto* nonMedical = addButton(QStringLiteral("Non-medical spot"), this);
    connect(medical, &QPushButton::clicked, this,
            [this] { addProduct(spotTypes, QStringLiteral("medical")); });
    connect(nonMedical, &QPushButton::clicked, this,
            [this] { addProduct(spotTypes, QStringLiteral("non_medical")); });
    spotButtons->addWidget(medical);
    spotButtons->addWidget(nonMedical);
    spotButtons->addStretch(1);
    layout->addLayout(spotButtons);
    layout->addWidget(dividerLine(this));

    layout->addWidget(heading(QStringLiteral("Optional add-ons"), QStringLiteral("TabSubheading")));
    auto* addOnBoxes = new QVBoxLayout();
    addOnBoxes->setSpacing(12);
    layout->addLayout(addOnBoxes);
    m_addOnBoxes = std::make_unique<KeyedBlocks>(addOnBoxes);
    auto* addOnButtons = new QHBoxLayout();
    auto* add = addButton(QStringLiteral("Add product"), this);
    connect(add, &QPushButton::clicked, this, [this] { addProduct(addOns, std::nullopt); });
    addOnButtons->addWidget(add);
    addOnButtons->addStretch(1);
    layout->addLayout(addOnButtons);
    layout->addStretch(1);
}

Json TripBookingEditor::row() const {
    const TripCatalog& catalog = m_state.tripCatalog();
    const std::string id = m_trip->id.toStdString();
    // Reading a missing key through a const operator[] is undefined, so contains() has to come
    // first.
    if (catalog.is_object() && catalog.contains(id))
        return catalog[id];
    return newTripCatalogRow(*m_trip);
}

void TripBookingEditor::edit(const std::function<void(Json& row)>& change) {
    // The change works on a copy that is stored when it has succeeded, so an exception in it
    // leaves the catalogue as it was. For a trip without a row, the same assignment creates it.
    // `change` is captured by reference, which relies on editTrip() running the function before it
    // returns.
    m_state.editTrip(*m_trip, [this, &change] {
        Json edited = row();
        change(edited);
        m_state.tripCatalog()[m_trip->id.toStdString()] = std::move(edited);
    });
}

void TripBookingEditor::addProduct(const char* list, const std::optional<QString>& category) {
    try {
        // The id is drawn before edit() begins, so a failing random source ends in the notice
        // below with the row unchanged. Null prices mean no total yet and no deposit.
        Json product{{"id", jsonText(newProductId(m_random))},
                     {"title", ""},
                     {"total_price", nullptr},
                     {"deposit_price", nullptr}};
        if (category)
            product["category"] = jsonText(*category);
        edit([&](Json& row) {
            // A missing or malformed list is replaced by an empty array, since push_back() needs
            // one.
            if (!row[list].is_array())
                row[list] = Json::array();
            row[list].push_back(product);
        });
    } catch (const std::exception& error) {
        showNotice(this, QString::fromUtf8(error.what()));
    }
}

void TripBookingEditor::changeProduct(const char* list, const QString& productId,
                                      const std::function<void(Json&)>& change) {
    edit([&](Json& row) {
        // An id that is no longer in the list is passed over without an error.
        if (Json* product = productIn(row, list, productId))
            change(*product);
    });
}

void TripBookingEditor::removeProduct(const char* list, const QString& productId) {
    try {
        edit([&](Json& row) {
            Json& products = row[list];
            if (!products.is_array())
                return;
            for (auto it = products.begin(); it != products.end(); ++it) {
                if (it->is_object() && textOf(member(*it, "id")) == productId) {
                    products.erase(it);
                    // Leaves at once, because erase() has made the iterator invalid; with
                    // duplicate ids just the first product goes.
                    return;
                }
            }
        });
    } catch (const std::exception& error) {
        showNotice(this, QString::fromUtf8(error.what()));
    }
}

void TripBookingEditor::refresh() {
    if (!m_websiteLoaded)
        return;
    const Json current = row();
    showProducts(spotTypes, member(current, spotTypes), *m_spotBoxes);
    showProducts(addOns, member(current, addOns), *m_addOnBoxes);
}

void TripBookingEditor::showProducts(const char* list, const Json& products, KeyedBlocks& boxes) {
    // Set before boxes.show(), because the functions given to the boxes read this member and not
    // the parameter, which is gone by the time a kept box is shown again. Both lists share the
    // member: after refresh() it holds the add-ons, so a box may be shown only from within the
    // call for its own list.
    m_shownProducts = products;
    const QStringList ids = productIds(products);
    boxes.show(ids, [this, list, ids](QWidget* block, int index) -> std::function<void(int)> {
        auto* box = new ProductBox(
            ids.at(index), list == spotTypes,
            [this, list](const QString& productId, const std::function<void(Json&)>& change) {
                changeProduct(list, productId, change);
            },
            block);
        connect(box, &ProductBox::removeRequested, this,
                [this, list](const QString& productId) { removeProduct(list, productId); });
        marginFree(new QVBoxLayout(block), 0)->addWidget(box);
        // `at` is the product's present place, not the `index` at which the box was made: once the
        // first of three products is removed, the other two boxes are shown with 0 and 1.
        return [this, box](int at) { box->showProduct(m_shownProducts[size_t(at)], at); };
    });
}
