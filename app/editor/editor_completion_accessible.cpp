/*
 * Presents the completion popup to assistive technology as a list through Qt's accessibility
 * classes. Once install has registered the factory, Qt gets a PopupInterface for the popup, which
 * creates a RowInterface on the first request for an index and registers it with Qt. Rows store an
 * index rather than a suggestion and read the popup's current content on each call, so they can be
 * reused when the content changes. The PopupInterface keeps the ids of its rows and removes them
 * when it is destroyed.
 */
#include "app/editor/editor_completion_accessible.h"

#include "app/editor/editor_completion_popup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace {

class PopupInterface;

class RowInterface final : public QAccessibleInterface
{
public:
    RowInterface(EditorCompletionPopup *popup, QAccessibleInterface *parent, int index)
        : _popup(popup)
        , _parent(parent)
        , _index(index)
    {
    }

    [[nodiscard]] bool isValid() const override
    {
        // A row outlives the content it was made for. If the list shrinks below its index the row
        // becomes invalid, and it is valid again once the list is long enough.
        return _popup && _index < _popup->content().suggestions.size();
    }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override { return _parent->window(); }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override { return _parent; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const CompletionSuggestion &suggestion = _popup->content().suggestions.at(_index);
        switch (kind) {
        case QAccessible::Name:
            return suggestion.label;
        case QAccessible::Description:
            return suggestion.detail.value_or(QString());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect card = _popup->cardRect();
        const double extent = _popup->itemExtent();
        // The product is truncated, not the extent, so rounding does not add up over the rows: at
        // an extent of 24.5, row 3 starts 73 pixels into the list, not 72. The popup's scroll
        // offset is then subtracted.
        const int top = card.top() + EditorCompletionPopup::kPadY + int(_index * extent) - _popup->offset();
        const QRect local(card.left() + EditorCompletionPopup::kPadX, top,
                          card.width() - 2 * EditorCompletionPopup::kPadX, int(extent));
        return QRect(_popup->mapToGlobal(local.topLeft()), local.size());
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && _popup->content().selected == _index;
        state.invisible = !_popup || !_popup->isVisible();
        return state;
    }

private:
    // A guarded pointer, because a row may still be asked after the widget is gone; isValid and
    // state test it first.
    QPointer<EditorCompletionPopup> _popup;
    // Not owned. The parent's destructor deletes the rows, so they do not outlive it.
    QAccessibleInterface *_parent;
    int _index;
};

class PopupInterface final : public QAccessibleWidget
{
public:
    explicit PopupInterface(EditorCompletionPopup *popup)
        : QAccessibleWidget(popup, QAccessible::List, QStringLiteral("completion"))
        , _popup(popup)
    {
    }

    ~PopupInterface() override
    {
        for (const QAccessible::Id id : _rows) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    [[nodiscard]] int childCount() const override { return int(_popup->content().suggestions.size()); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The id list only grows; 0 stands for a row that has not been created yet.
        if (size_t(index) >= _rows.size())
            _rows.resize(size_t(index) + 1, 0);
        if (!_rows[size_t(index)]) {
            // Qt declares child as const, but a row has to hand out a non-const parent.
            auto *row = new RowInterface(_popup, const_cast<PopupInterface *>(this), index);
            _rows[size_t(index)] = QAccessible::registerAccessibleInterface(row);
        }
        return QAccessible::accessibleInterface(_rows[size_t(index)]);
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Goes through child, so the search creates and registers the rows it passes.
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        // Qt passes screen coordinates, while rowAt expects those of the popup.
        if (const auto row = _popup->rowAt(_popup->mapFromGlobal(QPoint(x, y))))
            return child(*row);
        return nullptr;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return QStringLiteral("completion");
        return QAccessibleWidget::text(kind);
    }

private:
    EditorCompletionPopup *_popup;
    mutable std::vector<QAccessible::Id> _rows;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    // Returning null for other objects lets Qt go on to its other factories.
    if (object && object->objectName() == QLatin1String("editorCompletionPopup")) {
        if (auto *popup = dynamic_cast<EditorCompletionPopup *>(object))
            return new PopupInterface(popup);
    }
    return nullptr;
}

} // namespace

namespace editorcompletionaccessible {

void install()
{
    // The initializer of a static local runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace editorcompletionaccessible
