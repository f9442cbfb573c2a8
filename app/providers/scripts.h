#pragma once

// The override scripts, as rows: each script's text lives in its own file,
// written by the actions that call this cell.

#include "app/models/script.h"
#include "app/providers/stored_lists.h"

class Scripts : public PositionedList<Script>
{
public:
    QCoro::Task<QList<Script>> build(cells::Ref &ref) override;

protected:
    [[nodiscard]] optimistic::Write upserting(QList<Script> items) const override;
    [[nodiscard]] optimistic::Write removing(qint64 id) const override;
};

extern const cells::AsyncNotifierProvider<Scripts> scriptsProvider;
