#pragma once

// The general settings page: the app's own switches and the general part
// of the core's settings in six sections. The rows are made once; the page
// hands them the content of its one watch and places the rows that come
// and go (the controller's secret, the proxy's account and password) in the
// same pass. Every change is one settings action.

#include "app/views/config/general_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class GeneralRows;
namespace ui {
class VStack;
} // namespace ui

class GeneralView : public Screen
{
    Q_OBJECT

public:
    explicit GeneralView(QWidget *parent = nullptr);
    ~GeneralView() override;

    [[nodiscard]] const GeneralContent &content() const { return _content; }
    // The rows of each section as placed now.
    [[nodiscard]] const QList<GeneralSection> &sections() const { return _sections; }
    [[nodiscard]] QWidget *row(GeneralRowId id) const;
    // The section's column as placed now.
    [[nodiscard]] QWidget *section(GeneralSectionId id) const;

    // The Port row's tap: the port dialog over the ports shown now, until it
    // closes.
    QCoro::Task<> handleShowPortDialog();

private:
    void setContent(const GeneralContent &content);
    void placeSections(const QList<GeneralSection> &sections);
    void toggled(GeneralRowId id, bool on);
    void entered(GeneralRowId id, const QString &text);

    std::unique_ptr<GeneralRows> _rows;
    ui::VStack *_column = nullptr;
    QList<QWidget *> _sectionViews;
    QList<GeneralSection> _sections;
    GeneralContent _content;
    bool _built = false;
};
