#pragma once

#include <QFont>
#include <QList>

#include <functional>
#include <thread>

namespace fonts {

// Readies, on a thread of its own, what the toolkit keeps for every thread
// once a text has looked its font up, so that the UI thread's first texts
// find it done: the font database's list of the installed fonts, and the
// fallback families of the application's font and of each font `fonts`
// gives. `fonts` runs on that thread once the list is read, so it may ask
// the font database. The font engines themselves are kept per thread: the
// UI thread still makes its own, from the same database, so it gets the
// same fonts. Made after the application object and gone before it: the
// destructor waits for the thread. The thread waits first for the fonts'
// configuration that `loadDefaultConfigurationAhead` loads, if it does.
class FontDatabaseAhead
{
public:
    explicit FontDatabaseAhead(std::function<QList<QFont>()> fonts);
    ~FontDatabaseAhead();

    FontDatabaseAhead(const FontDatabaseAhead &) = delete;
    FontDatabaseAhead &operator=(const FontDatabaseAhead &) = delete;

private:
    std::jthread _thread;
};

} // namespace fonts
