#pragma once

#include "foundation/json.h"
#include "foundation/request-id.h"
#include "website-editor/shared-pages/controls/keyed-blocks.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DraftField;
class EditorState;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TripDraft;

// US cents of an amount typed in dollars: digits, optionally a point and at most
// two more digits ("12", "12.", "12.5", "12.50"). Nothing for any other text
// (a sign, a blank, a comma, a third decimal, an empty text) or for an amount
// that does not fit a 64-bit count of cents.
std::optional<qint64> amountCents(const QString& text);
// An amount of cents as dollars with exactly two decimals ("12.50"); an empty
// text for anything that is not a whole number (null included).
QString amountText(const Json& cents);
// A new product id: "product-" and 16 lower-case hexadecimal digits, each from
// its own random byte. Raises StateError when the source gives too few bytes.
QString newProductId(const RandomBytes& random);
// The catalogue row of a trip that has none yet: the 12 configuration keys in
// their order, seat texts read as whole numbers (null when they are not one),
// "draft", "usd" and no products.
Json newTripCatalogRow(const TripDraft& trip);

// One spot type or add-on of the row: its kind line with the remove button, the
// title, the total price and the optional deposit. It keeps what was typed in it
// while other products come and go; showProduct() brings it to the stored product
// and its place in the list.
class ProductBox : public QFrame {
    Q_OBJECT
  public:
    // How the box reports a change of its product.
    using Change = std::function<void(const QString& productId, const std::function<void(Json& product)>&)>;

    ProductBox(QString productId, bool spotType, Change change, QWidget* parent = nullptr);

    const QString& productId() const { return m_productId; }
    // `position`: the product's place in its list, from 0; it names an untitled product's remove button.
    void showProduct(const Json& product, int position);

  signals:
    void removeRequested(const QString& productId);

  private:
    QString m_productId;
    bool m_spotType;
    Change m_change;
    QLabel* m_kind = nullptr;
    QPushButton* m_remove = nullptr;
    DraftField* m_title = nullptr;
    DraftField* m_total = nullptr;
    QCheckBox* m_deposit = nullptr;
    DraftField* m_depositPrice = nullptr;
};

// The "Spots & payments" tab of the trip editor: the spot types and add-ons of
// the trip's catalogue row, priced in dollars. Every change goes into the editor
// state's trip catalogue through editTrip; a trip without a row gets one with
// its first change, never by being viewed. Nothing here is validated: Save &
// publish checks the row.
class TripBookingEditor : public QWidget {
    Q_OBJECT
  public:
    TripBookingEditor(EditorState& state, std::shared_ptr<TripDraft> trip, bool websiteLoaded,
                      RandomBytes random = secureRandomBytes, QWidget* parent = nullptr);

    // The row being edited: the editor state's row of the trip, or a new row
    // made for this reading and not stored.
    Json row() const;

  public slots:
    // Shows the row again: boxes are made or dropped only when products come
    // or go; a field keeps its text while it still means the stored value.
    void refresh();

  private:
    void build();
    QWidget* heading(const QString& text, const QString& objectName);
    void edit(const std::function<void(Json& row)>& change);
    void addProduct(const char* list, const std::optional<QString>& category);
    void changeProduct(const char* list, const QString& productId, const std::function<void(Json&)>& change);
    void removeProduct(const char* list, const QString& productId);
    // Shows one box per product of `products`, made when its id appears and
    // kept (moving with its product) while the id stays.
    void showProducts(const char* list, const Json& products, KeyedBlocks& boxes);

    EditorState& m_state;
    std::shared_ptr<TripDraft> m_trip;
    bool m_websiteLoaded;
    RandomBytes m_random;
    std::unique_ptr<KeyedBlocks> m_spotBoxes;
    std::unique_ptr<KeyedBlocks> m_addOnBoxes;
    // The products of the list that showProducts is showing (its boxes' show functions read them).
    Json m_shownProducts;
};
