#pragma once

// The icon sets that proxy groups take their icons from. Kept for the life
// of the container: its query stays watched.

#include "app/models/icon_set.h"
#include "app/providers/stored_lists.h"

class IconSets : public PositionedList<IconSet>
{
public:
    QCoro::Task<QList<IconSet>> build(cells::Ref &ref) override;

protected:
    [[nodiscard]] optimistic::Write upserting(QList<IconSet> items) const override;
    [[nodiscard]] optimistic::Write removing(qint64 id) const override;
    // A set the list does not hold is deleted all the same.
    [[nodiscard]] bool deletesUnheld() const override { return true; }
};

extern const cells::AsyncNotifierProvider<IconSets> iconSetsProvider;
