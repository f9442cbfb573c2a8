#pragma once

// The add-profile sheet: four rows, a QR code in an image, a file, one or
// many links, and an empty custom profile opened in its editor. It only
// collects the choice; the profiles action does the adding.

#include "app/shell/screen.h"
#include "app/views/profiles/add_profile_content.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class ListItem;
class ProfilesAction;
struct NamedUrlsInput;

class AddProfileView : public Screen
{
public:
    // The wait after the caller's page settled before the editor opens
    // beside it.
    static constexpr std::chrono::milliseconds kCustomDelay{150};

    // `sheet`: the sheet's own content (the page frame that holds this
    // view); `caller`: where the sheet was opened from; `fullPage`: the
    // sheet is a page of the caller's navigator rather than a side sheet.
    AddProfileView(QWidget *sheet, QWidget *caller, bool fullPage, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *sheet() const { return _sheet; }
    [[nodiscard]] QWidget *caller() const { return _caller; }
    [[nodiscard]] bool isFullPage() const { return _fullPage; }
    // The four rows in order: QR code, File, Link, Custom.
    [[nodiscard]] const QList<ListItem *> &rows() const { return _rows; }

    void addFromQrCode();
    void addFromFile();
    [[nodiscard]] QCoro::Task<> addFromLinks();
    [[nodiscard]] QCoro::Task<> toAddCustom();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Starts the watch of the stored links once the view is placed under
    // its cells (it is made before its sheet places it).
    void watchContent();

    AddProfileContent _content;
    bool _watching = false;
    QPointer<QWidget> _sheet;
    QPointer<QWidget> _caller;
    bool _fullPage;
    QWidget *_column;
    QList<ListItem *> _rows;
};

// The link dialog's input: "Import from link", the field "Link", the hint
// "One link per line", the known links, the age-key field and the link
// check.
[[nodiscard]] NamedUrlsInput addProfileLinkInput(QSet<QString> knownLinks);

// Opens the add-profile sheet on the root navigator above `context`: a full
// page on narrow layouts, a side sheet on wide ones.
QCoro::Task<> showAddProfilePage(QWidget *context);
