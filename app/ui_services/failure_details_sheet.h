#pragma once

// The page of failed items: one card section per error message, in the order
// each message first occurs, with the names of the items that failed with it
// as rows and the message as the section's footer.

#include "app/models/app_state.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CommonScaffold;
class ScrollView;

// The items of one message, in the order of the list.
struct FailureGroup
{
    QString message;
    QStringList labels;

    friend bool operator==(const FailureGroup &, const FailureGroup &) = default;
};

// Groups in first-occurrence order of their message.
[[nodiscard]] QList<FailureGroup> groupFailures(const QList<UpdatingMessage> &failures);

class FailureDetailsSheet final : public ui::View
{
public:
    FailureDetailsSheet(const QList<UpdatingMessage> &failures, QWidget *parent = nullptr);

    [[nodiscard]] const QList<FailureGroup> &groups() const { return _groups; }
    [[nodiscard]] QString title() const;
    // The list inside the page frame (for checks).
    [[nodiscard]] ScrollView *list() const { return _list; }
    // One section per group, in order.
    [[nodiscard]] QList<QWidget *> sections() const;

    // The frame's top padding and the whole list, so that a sheet that fits
    // its content shows every section it has room for.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int listTop() const;
    void placeList();

    QList<FailureGroup> _groups;
    CommonScaffold *_frame;
    ScrollView *_list;
    QWidget *_column;
    QList<QPointer<QWidget>> _sections;
    QString _title;
};
