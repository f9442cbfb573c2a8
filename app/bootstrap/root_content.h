#pragma once

// The one content of the main window: the root application or, when
// start-up fails, the error application.

class QWidget;

// Makes `content` the window's only content; what the window held before
// goes.
void setRootContent(QWidget &window, QWidget *content);
