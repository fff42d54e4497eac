#pragma once

#include "models/product.h"
#include "widgets/app_dialog.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Pager;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class SearchField;
class TableOrCards;

// A page of products from the server for the picker: page from 1, page size (always 50) and
// the trimmed search text in; the form builds it on AppController::loadProductPickerPage with
// its own filters.
using ProductPageLoader =
    std::function<QCoro::Task<ProductSearchPage>(qint64 page, qint64 pageSize, QString search)>;

// The searchable product dialog: a search field (280 ms after typing, or at once on Enter),
// the count and page of the results, the results as tiles and the paging buttons. It searches
// the server through the loader, or the given products when there is none, 50 a page, drops
// answers that a newer search or page has overtaken, and closes with the product tapped (or
// the first one on Enter).
class ProductPickerDialog : public FormDialog<Product> {
    Q_OBJECT

public:
    static constexpr int pageSize = 50;
    static constexpr int searchPauseMs = 280;
    static constexpr int tintChangeMs = 200;
    static const QString failureText;  // "تعذر تحميل المنتجات. تحقق من الاتصال ثم أعد المحاولة."

    ProductPickerDialog(ProductPageLoader loadPage, QList<Product> products,
                        std::optional<Product> selected, QWidget* parent = nullptr);

    void done(int result) override;

    // What the dialog shows.
    enum class Area { Spinner, Failure, NoMatch, Results };
    Area area() const;
    bool isLoading() const { return loading_; }
    const std::optional<ProductSearchPage>& currentPage() const { return currentPage_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    QString countText() const;
    QString pageText() const;

    SearchField* searchField() const { return search_; }
    TableOrCards* results() const { return results_; }
    Pager* pager() const { return pager_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* closeButton() const { return close_; }
    // Closes with the product of that result row, as a tap on its tile does.
    void pickRow(int row);
    // How far a result row's tile shows the chosen product's tint: 0 none, 1 full. A row that
    // comes to hold the chosen product, or stops holding it, eases there over 200 ms.
    double tileTint(int row) const;
    QVariantAnimation* tintAnimation() const { return tint_; }

    // The card's size over a window of that size.
    static QSize cardSizeFor(const QSize& window);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load(qint64 page);
    QCoro::Task<void> submitSearch();
    void searchChanged(const QString& text);
    void showState();
    void retint();
    void fitCard();
    int tileHeight(int row, int width) const;
    void paintTile(QPainter& painter, const QRect& content, int row) const;

    ProductPageLoader loadPage_;
    QList<Product> products_;
    std::optional<Product> selected_;

    QString query_;
    std::optional<ProductSearchPage> currentPage_;
    std::optional<QString> errorText_;
    bool loading_ = true;
    quint64 loadSerial_ = 0;
    qint64 failedPage_ = 1;
    bool started_ = false;
    // Per result row: the tint shown when the last change began, and the one it eases to.
    QList<double> tintFrom_;
    QList<double> tintTo_;
    QVariantAnimation* tint_ = nullptr;

    SearchField* search_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* noMatch_ = nullptr;
    QWidget* resultsBox_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TableOrCards* results_ = nullptr;
    Pager* pager_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QToolButton* close_ = nullptr;
};

// The form field of one product ("المنتج"): the chosen product's name (with "موزون" for a
// product sold by weight) over its codes and stock. A tap opens ProductPickerDialog over the
// loader or the local list; the product picked is reported with picked(), also when it is the
// one shown. The field never changes its own product: the form answers with setProduct().
//
//   auto* field = new ProductPickerField(QStringLiteral("المنتج"), first, loader);
//   connect(field, &ProductPickerField::picked, this, [=](const Product& p) {
//       field->setProduct(p);
//   });
class ProductPickerField : public QAbstractButton {
    Q_OBJECT

public:
    ProductPickerField(const QString& label, Product product, ProductPageLoader loadPage,
                       QList<Product> products = {}, QWidget* parent = nullptr);

    void setProduct(const Product& product);
    const Product& product() const { return product_; }
    QString label() const { return label_; }
    QString firstLineText() const { return product_.name; }
    QString secondLineText() const;

    // Opens the dialog and reports the pick; what a tap does.
    QCoro::Task<void> choose();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(const Product& product);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    Product product_;
    ProductPageLoader loadPage_;
    QList<Product> products_;
    bool choosing_ = false;
};
