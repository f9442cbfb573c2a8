#pragma once

// The final configuration that applying a profile would hand to the core,
// read-only in the editor page, with the controller secret and the proxy
// passwords masked. A configuration that cannot be built shows an error
// notice and an empty text.
//
//   cells::spawn(showPreviewProfile(card, profile), QStringLiteral("preview profile"));

#include "app/models/profile.h"
#include "app/shell/screen.h"

#include <QCoroTask>

class EditorPage;

class PreviewProfileView : public Screen
{
public:
    explicit PreviewProfileView(Profile profile, QWidget *parent = nullptr);

    [[nodiscard]] EditorPage *editor() const { return _editor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    EditorPage *_editor;
};

// Pushes the preview of `profile` as a page; completes when it has closed.
QCoro::Task<> showPreviewProfile(QWidget *context, Profile profile);
