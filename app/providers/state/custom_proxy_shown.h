#pragma once

// The option rows a custom proxy form keeps open beside a working copy, and
// how they follow its edits. Pure: the form's content reads them and the
// form's action applies them with each write.

#include "app/enum/proxy_field.h"
#include "app/foundation/records/collections.h"
#include "app/foundation/records/json.h"
#include "app/models/clash_config/custom_proxy.h"

#include <QList>
#include <QStringList>

// The option rows the form shows, and those of them that have held no value
// since they appeared (they are stored as the proxy's empty options).
struct ShownOptions
{
    OrderedSet<ProxyField> shown;
    OrderedSet<ProxyField> untouched;
    friend bool operator==(const ShownOptions &, const ShownOptions &) = default;
};

// A proxy with the option rows that go with it.
struct ShownProxy
{
    CustomProxy proxy;
    ShownOptions options;
};

// The proxy types the type picker offers, in order.
[[nodiscard]] const QStringList &customProxyTypes();

// The options of the proxy that hold a value or are among its empty options.
[[nodiscard]] OrderedSet<ProxyField> shownIn(const CustomProxy &proxy);
// The rows open when the form starts on `proxy`.
[[nodiscard]] ShownOptions initialShown(const CustomProxy &proxy);
[[nodiscard]] bool holdsValue(const CustomProxy &proxy, ProxyField field);
// The proxy whose empty options are the shown fields without a value that
// are still untouched.
[[nodiscard]] CustomProxy withShown(const CustomProxy &proxy, const OrderedSet<ProxyField> &shown,
                                    const OrderedSet<ProxyField> &untouched);
// The rows after `proxy` became the working copy: every option of it that
// was shown, is in `unlocked` or holds a value; unlocked fields without a
// value join the untouched ones.
[[nodiscard]] ShownProxy syncShown(const CustomProxy &proxy, const ShownOptions &options,
                                   const QList<ProxyField> &unlocked = {});
// The field set at its key path; options the change newly offers appear.
[[nodiscard]] ShownProxy updateOption(const CustomProxy &current, ProxyField field, const Json &value,
                                      const ShownOptions &options);
// The value an option row starts with when the user adds it: true for a
// toggle, the first allowed choice for a choice field, else none (null).
[[nodiscard]] Json addedOptionDefault(const CustomProxy &proxy, ProxyField field);
// The rows once `proxy` is the working copy: a field that holds a value is
// no longer untouched.
[[nodiscard]] ShownOptions withoutTouched(const CustomProxy &proxy, const ShownOptions &options);
