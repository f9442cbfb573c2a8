/*
 * Keeps a list of named rows and paints them straight onto one surface. The list widget hands each
 * change to the model, which holds the rows, a lookup from name to position and a count of rows
 * under test; the painter reads a row back through the index it is given. After a change the
 * widget compares that count with the running animation and starts or stops it. While it runs,
 * each tick advances one phase shared by the rows, so their spinners turn together.
 */
#include "app/widgets/account_portal/lm_line_list.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/simple_home_glyphs.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/style/simple_home_style.h"
#include "platform/ui/look/figures.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace lmlinelist {

namespace {

const SimpleHomeStyle &S = defaultSimpleHome;

// Scales the alpha the colour already has rather than replacing it: 0.5 scaled by 0.6 gives 0.3.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

class Model final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size())
            return {};
        switch (role) {
        case PaintedList::KeyRole:
        case Qt::DisplayRole:
            return _rows[index.row()].name;
        case PaintedList::ExtentRole:
            return S.rowHeight;
        default:
            return {};
        }
    }

    // Replaces the rows, while a name that stays keeps its whole content, delay and test state
    // included; a new name starts from defaults. The same names in the same order cause no reset,
    // but a mere change of order does. For a name given twice, the index ends up at the later row.
    void setNames(const QStringList &names)
    {
        QStringList now;
        now.reserve(_rows.size());
        for (const LmLineRowContent &row : _rows)
            now.append(row.name);
        if (now == names)
            return;
        beginResetModel();
        QList<LmLineRowContent> rows;
        rows.reserve(names.size());
        for (const QString &name : names) {
            // Reads the old rows through the old index, so neither may be replaced until this loop
            // is done.
            const auto it = _index.constFind(name);
            rows.append(it != _index.constEnd() ? _rows[*it] : LmLineRowContent{.name = name});
        }
        _rows = std::move(rows);
        _index.clear();
        _testing = 0;
        for (int i = 0; i < _rows.size(); ++i) {
            _index.insert(_rows[i].name, i);
            _testing += _rows[i].testing ? 1 : 0;
        }
        endResetModel();
    }

    // True when the row changed.
    bool setRow(const LmLineRowContent &row)
    {
        // An unknown name and a row equal to the stored one both end here, without a signal.
        const auto it = _index.constFind(row.name);
        if (it == _index.constEnd() || _rows[*it] == row)
            return false;
        const int at = *it;
        // Read before the row is overwritten, so that the count moves only on a real change: false
        // to true adds 1, true to true adds nothing.
        const bool wasTesting = _rows[at].testing;
        _rows[at] = row;
        if (wasTesting != row.testing)
            _testing += row.testing ? 1 : -1;
        const QModelIndex changed = index(at);
        emit dataChanged(changed, changed);
        return true;
    }

    // The pointer leads into the model's own list and holds only until the rows are next replaced.
    [[nodiscard]] const LmLineRowContent *row(int at) const
    {
        return at >= 0 && at < _rows.size() ? &_rows[at] : nullptr;
    }
    [[nodiscard]] const LmLineRowContent *rowOf(const QString &name) const
    {
        const auto it = _index.constFind(name);
        return it == _index.constEnd() ? nullptr : &_rows[*it];
    }
    [[nodiscard]] bool anyTesting() const { return _testing > 0; }

    // Degrees the spinners have turned, from 0 to below 360. It belongs to no row, so moving it
    // sends no model signal.
    double spinnerPhase = 0;

private:
    QList<LmLineRowContent> _rows;
    QHash<QString, int> _index;
    int _testing = 0;
};

class Painter final : public PaintedRowPainter
{
public:
    [[nodiscard]] double measure(const QModelIndex &, double, const ui::Look &) const override
    {
        return S.rowHeight;
    }

    // Lays the row out from the end towards the start: the mark, then the delay or spinner, then
    // the name in what is left. `end` is the right edge still free. With sides of 18, a mark of 19
    // and a gap of 12, a row 300 wide has its mark at 263 and `end` at 251; a spinner of 14 moves
    // it to 237 and leaves the name 207.
    void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
               const ui::Look &look) const override
    {
        // Holds because the list sets this painter together with a Model; a proxy model in between
        // would make the cast wrong.
        const auto *model = static_cast<const Model *>(index.model());
        const LmLineRowContent *row = model->row(index.row());
        if (!row)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = state.size.width();
        const double h = state.size.height();
        if (state.hoveredPart >= 0 || state.pressedPart >= 0 || state.focusedPart >= 0)
            painter.fillRect(QRectF(0, 0, w, h), withAlpha(lmFill(look), state.pressedPart >= 0 ? 1.0 : 0.6));
        // The mark.
        const double markLeft = w - S.rowSide - S.rowMark;
        const QRectF mark(markLeft, (h - S.rowMark) / 2, S.rowMark, S.rowMark);
        if (row->selected)
            paintGlyph(painter, mark, simplehomeglyphs::checkCircle(), 1, lmAccent(look));
        else
            paintGlyph(painter, mark, simplehomeglyphs::emptyCircle(), 0,
                       withAlpha(lmSecondaryLabel(look), S.emptyMarkAlpha));
        // The delay, or the spinner.
        double end = markLeft - S.rowMarkGap;
        if (row->testing) {
            const QRectF spin(end - S.rowSpinner, (h - S.rowSpinner) / 2, S.rowSpinner, S.rowSpinner);
            QPen pen(lmAccent(look), 2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // Phase 0 starts at the top and phase 90 at three o'clock, so subtracting the phase
            // turns the arc clockwise; the negative span draws three quarters of the ring.
            const int start = int(90 * 16 - model->spinnerPhase * 16);
            painter.drawArc(spin.adjusted(1, 1, -1, -1), start, -270 * 16);
            end -= S.rowSpinner;
        } else {
            const bool none = !row->delay || *row->delay < 1;
            const ui::TextStyle style =
                none ? lmCaptionStyle(look, 13) : lmDigitStyle(look, 13, lmDelayColor(look, int(*row->delay)));
            const QString text =
                none ? lmtext::text(lmtext::kNoDelay) : QString::number(*row->delay) + lmtext::text(lmtext::kMs);
            const QFont font = style.font(look.textScale());
            // Measured by the same means that draws it below, since `end` moves by this width and
            // a mismatch could let the name run into the delay.
            const double advance = style.tabularFigures ? ui::figuresAdvance(font, text)
                                                        : QFontMetricsF(font).horizontalAdvance(text);
            painter.setFont(font);
            painter.setPen(style.color.value_or(look.color(&colour::ColorScheme::onSurface)));
            const QRectF box(end - advance, 0, advance + 1, h);
            if (style.tabularFigures)
                ui::drawFigures(painter, box, Qt::AlignRight | Qt::AlignVCenter, text);
            else
                painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
            end -= advance;
        }
        // The name, cut to the room left.
        const ui::TextStyle nameStyle = lmTitleStyle(look, 15, std::nullopt, row->selected ? 600 : 500);
        const QFont nameFont = nameStyle.font(look.textScale());
        painter.setFont(nameFont);
        painter.setPen(nameStyle.color.value_or(look.color(&colour::ColorScheme::onSurface)));
        const double room = std::max(0.0, end - S.rowMarkGap - S.rowSide);
        const QString shown = QFontMetricsF(nameFont).elidedText(row->name, Qt::ElideRight, room);
        painter.drawText(QRectF(S.rowSide, 0, room, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shown);
        if (state.separated) {
            painter.setPen(QPen(lmBorder(look), S.dividerWidth));
            // Raised by half the line's width so that the stroke ends on the row's lower edge: 0.7
            // wide, it covers h - 0.7 to h.
            const double y = h - S.dividerWidth / 2;
            painter.drawLine(QPointF(S.rowSide, y), QPointF(w - S.rowSide, y));
        }
        painter.restore();
    }

    [[nodiscard]] QString accessibleName(const QModelIndex &index, int) const override
    {
        const auto *model = static_cast<const Model *>(index.model());
        const LmLineRowContent *row = model->row(index.row());
        return row ? row->name : QString();
    }

    [[nodiscard]] QString accessibleDescription(const QModelIndex &index, int) const override
    {
        const auto *model = static_cast<const Model *>(index.model());
        const LmLineRowContent *row = model->row(index.row());
        // A row under test has no result to read out, even when an older delay is still stored.
        if (!row || row->testing)
            return {};
        if (!row->delay || *row->delay < 1)
            return lmtext::text(lmtext::kNoDelay);
        return QString::number(*row->delay) + lmtext::text(lmtext::kMs);
    }
};

} // namespace lmlinelist


LmLineList::LmLineList(QWidget *parent, ScrollController *controller)
    : PaintedList(parent, controller)
    , _model(new lmlinelist::Model(this))
{
    setObjectName(QStringLiteral("lmLineList"));
    setEstimate(lmlinelist::S.rowHeight);
    setSurface(std::nullopt);
    setPainter(std::make_shared<lmlinelist::Painter>());
    setModel(_model);
    onActivated([this](int row, int) {
        const LmLineRowContent *content = _model->row(row);
        if (content && onChosen)
            onChosen(content->name);
    });
}

LmLineList::~LmLineList() = default;

void LmLineList::setNames(const QStringList &names)
{
    _model->setNames(names);
    followSpinners();
}

void LmLineList::setRow(const LmLineRowContent &row)
{
    if (_model->setRow(row))
        followSpinners();
}

const LmLineRowContent *LmLineList::rowContent(const QString &name) const
{
    return _model->rowOf(name);
}

QStringList LmLineList::names() const
{
    QStringList names;
    for (int i = 0; i < _model->rowCount(); ++i)
        names.append(_model->row(i)->name);
    return names;
}

double LmLineList::rowsExtent() const
{
    return _model->rowCount() * lmlinelist::S.rowHeight;
}

// Has to follow each change of the rows, as a row under test can also vanish with its name. It
// acts only when the state differs, so a running animation is not started again.
void LmLineList::followSpinners()
{
    const bool spinning = _model->anyTesting();
    if (spinning != isAnimating())
        setAnimating(spinning);
}

void LmLineList::animationTick()
{
    // One turn a second at 60 frames.
    _model->spinnerPhase = std::fmod(_model->spinnerPhase + 6, 360);
    // The phase is not model data, so the surface is asked to repaint directly.
    if (QWidget *surface = canvas())
        surface->update();
}
