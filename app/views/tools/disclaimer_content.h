#pragma once

// What the disclaimer page shows and how its consent layout is measured,
// without widgets: the ten numbered terms in the current language, their
// paragraphs, the layout of a width and the reached-end rule.

#include <QList>
#include <QString>
#include <QStringList>

class AppLocalizations;

namespace disclaimer {

// The statement's version: a stored acceptance below it asks again.
inline constexpr int kCurrentVersion = 1;

struct Term
{
    int number = 0;
    QString title;
    QString content;

    friend bool operator==(const Term &, const Term &) = default;
};

// The ten terms, numbered from 1: the leading ones, the privacy term, the
// trailing ones. The first joins the software text and the no-service
// statement with a blank line.
[[nodiscard]] QList<Term> buildTerms(const AppLocalizations &texts);

// The paragraphs of a term's content: split at every blank line, each
// trimmed, blank ones left out.
[[nodiscard]] QStringList termParagraphs(const QString &content);

struct ConsentLayout
{
    // The narrow layout: the scaffold with the compact bar.
    bool compact = false;
    // The horizontal margin of the body and the bar.
    int margin = 24;

    friend bool operator==(const ConsentLayout &, const ConsentLayout &) = default;
};

[[nodiscard]] ConsentLayout consentLayoutOf(double viewWidth);

// True when `extentBelow` logical pixels left below the viewport count as
// read to the end.
[[nodiscard]] bool isReachedEnd(double extentBelow);

} // namespace disclaimer
