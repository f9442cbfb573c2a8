#pragma once

// The app-bar actions of every custom-profile form: Quick edit (when the
// form has one) and Save.
//
//   scaffold->setActions(customFormActions([this] { save(); }, [this] { quickEdit(); }));

#include "app/widgets/scaffold/icon_button_content.h"

#include <QList>

#include <functional>

// "Quick edit" (when `onQuickEdit` is given), then "Save"; neither shows a
// busy state.
[[nodiscard]] QList<IconButtonData> customFormActions(std::function<void()> save,
                                                      std::function<void()> onQuickEdit = {});
