#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Where a database lives. The path is looked up only when the database
// runs its first statement, so making a database opens nothing.
class DatabaseConnection
{
public:
    using PathLookup = std::function<QCoro::Task<QString>()>;

    explicit DatabaseConnection(PathLookup lookup)
        : _lookup(std::move(lookup))
    {
    }
    [[nodiscard]] static DatabaseConnection file(QString path)
    {
        return DatabaseConnection([path = std::move(path)]() -> QCoro::Task<QString> { co_return path; });
    }

    [[nodiscard]] QCoro::Task<QString> path() const { return _lookup(); }

private:
    PathLookup _lookup;
};
