/*
 * A dock with a filter field and two sortable tables, one for components and one for nets, filled
 * from row lists that the static build functions make out of netlist, placement and connectivity
 * data. setRows refills the component table at once, but only stores the nets until the Nets tab
 * is shown. Both refills keep the current row, found by key, and the scroll position. While a
 * refill runs, m_suspended makes activate ignore items. HeadingInView keeps each table's stretch
 * column at least as wide as its heading, and fitNetRows makes net rows as tall as their wrapped
 * names need. Activating any cell emits the key stored under kKeyRole in column 0 of its row.
 */
#include "app/boardexplorerpanel.h"

#include "foundation/naturalorder.h"
#include "foundation/uitheme.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// kKeyRole is set only on column 0 and holds the row's identity, a reference or a net name.
// kSortRole holds a numeric sort key.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

// Numeric sort keys where both items carry one; the texts otherwise, in natural order.
class SortableItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    ~SortableItem() override = default;

    // The numeric keys are used only when both cells have one; a pair where one side lacks a key
    // falls back to natural text order.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(kSortRole);
        const QVariant theirs = other.data(kSortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toDouble() < theirs.toDouble();
        return NaturalOrder::less(text(), other.text());
    }
};

SortableItem* item(const QString& text, const QString& toolTip)
{
    auto* cell = new SortableItem(text);
    // Cells are selectable but not editable.
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setToolTip(toolTip);
    return cell;
}

SortableItem* sortedItem(const QString& text, double key, const QString& toolTip)
{
    SortableItem* cell = item(text, toolTip);
    // Sorting then follows the number rather than the text, so "10/12" sorts after "9/12".
    cell->setData(kSortRole, key);
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

SortableItem* stateItem(const QString& text, int severity, const QColor& colour, const QString& toolTip)
{
    SortableItem* cell = item(text, toolTip);
    cell->setData(kSortRole, severity);
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // An invalid colour clears the foreground role, so the palette's text colour shows instead of
    // a colour left from before.
    if (colour.isValid())
        cell->setForeground(colour);
    else
        cell->setData(Qt::ForegroundRole, QVariant());
    return cell;
}

QString keyOfCurrentRow(const QTableWidget* table)
{
    // The result is empty when there is no current row or column 0 has no item. The callers treat
    // an empty key as nothing to restore.
    const int row = table->currentRow();
    const QTableWidgetItem* cell = row >= 0 ? table->item(row, 0) : nullptr;
    return cell ? cell->data(kKeyRole).toString() : QString();
}

void selectKey(QTableWidget* table, const QString& key)
{
    // Selects the first row whose key matches, and does nothing when none matches.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, 0);
        if (cell && cell->data(kKeyRole).toString() == key) {
            table->selectRow(row);
            return;
        }
    }
}

// A row stays visible when any of its cells contains the filter, ignoring case; an empty filter
// shows every row. The count of visible rows is returned, so "gnd" keeps a row named "GND_A".
int applyFilter(QTableWidget* table, const QString& filter)
{
    int visible = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        bool match = filter.isEmpty();
        for (int column = 0; !match && column < table->columnCount(); ++column) {
            const QTableWidgetItem* cell = table->item(row, column);
            match = cell && cell->text().contains(filter, Qt::CaseInsensitive);
        }
        table->setRowHidden(row, !match);
        visible += match ? 1 : 0;
    }
    return visible;
}

// Draws the text wrapped between words, or anywhere in a word longer than the column (a net
// name rarely has spaces). The panel gives the row the height the lines take.
class WrappingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the background, selection and focus with the text cleared. The text is
        // then drawn by hand, wrapped, in the rectangle the style gives it.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        const QRect rect = textRect(item);
        item.text.clear();
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const bool selected = item.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(rect, text, textOption(Qt::AlignLeft | Qt::AlignVCenter));
        painter->restore();
    }

    // The width a text wraps in, in a cell of the view's column of that width.
    static int textWidth(const QTableView* view, int columnWidth)
    {
        QStyleOptionViewItem cell;
        cell.initFrom(view);
        cell.widget = view;
        cell.font = view->font();
        cell.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
        // A text that wraps at any width: the style gives it the whole room of the cell.
        cell.text = QString(columnWidth, QLatin1Char('x'));
        // The view draws a cell one pixel narrower than its column, for the grid.
        cell.rect = QRect(0, 0, columnWidth - (view->showGrid() ? 1 : 0),
                          view->verticalHeader()->defaultSectionSize());
        // The result is smaller than columnWidth by the style's text margins and by the grid
        // pixel.
        return textRect(cell).width();
    }

    static int lineCount(const QString& text, const QFont& font, int width)
    {
        QTextLayout layout(text, font);
        layout.setTextOption(textOption(Qt::AlignLeft));
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        // The result is never below 1, so an empty name still gets a one-line row and fitNetRows
        // can treat 0 as unmeasured.
        return std::max(1, lines);
    }

private:
    // Inside the same margins as the texts the view draws itself.
    static QRect textRect(const QStyleOptionViewItem& item)
    {
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).adjusted(margin, 0, -margin, 0);
    }

    static QTextOption textOption(Qt::Alignment alignment)
    {
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return option;
    }
};

// Columns sized to their contents are measured again over every row at each cell that goes
// in, which makes a fill quadratic: while a table is filled they keep their width, and are
// sized once, together, when the fill ends.
class ColumnSizingDeferred
{
public:
    // For the guard's lifetime, the columns sized to contents become Interactive. The destructor
    // puts them back, which sizes each of them once.
    explicit ColumnSizingDeferred(QTableWidget* table)
        : m_header(table->horizontalHeader())
    {
        for (int column = 0; column < m_header->count(); ++column) {
            if (m_header->sectionResizeMode(column) != QHeaderView::ResizeToContents)
                continue;
            m_columns.append(column);
            m_header->setSectionResizeMode(column, QHeaderView::Interactive);
        }
    }
    ~ColumnSizingDeferred()
    {
        for (const int column : qAsConst(m_columns))
            m_header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Copying is deleted so each column's mode is restored only once.
    ColumnSizingDeferred(const ColumnSizingDeferred&) = delete;
    ColumnSizingDeferred& operator=(const ColumnSizingDeferred&) = delete;

private:
    QHeaderView* m_header;
    QList<int> m_columns;
};

} // namespace

// The column that takes the room the others leave keeps at least the width of its heading, and
// that heading stays in view: where the dock is narrow (the window at its least size, a longer
// language), the columns before it give up what their texts need beyond their own headings, and
// those after it are reached by scrolling sideways. Left alone, it shrank to a few letters.
class BoardExplorerPanel::HeadingInView : public QObject
{
public:
    // The object is a child of the table and is deleted with it. It refits on a viewport resize,
    // on a resize of any column but the stretch one, and on a change of sort indicator, which
    // moves the sort arrow between headings.
    HeadingInView(QTableView* table, int stretchColumn)
        : QObject(table)
        , m_table(table)
        , m_stretch(stretchColumn)
    {
        table->viewport()->installEventFilter(this);
        QHeaderView* header = table->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this](int section) {
            // Resizes of the stretch column are ignored, because fitColumns sets that column's
            // width itself.
            if (section != m_stretch)
                fit();
        });
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { fit(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

    // rowsChanged: the texts were replaced, and what a column given up needs is measured again.
    void fit(bool rowsChanged = false)
    {
        // The cache is cleared before the re-entry check, so a refill that happens during a fit
        // still invalidates the measures. m_fitting stops the sectionResized signals that
        // fitColumns itself causes from starting a nested fit.
        if (rowsChanged)
            m_measured.clear();
        if (m_fitting)
            return;
        m_fitting = true;
        fitColumns();
        m_fitting = false;
    }

private:
    // The width the heading of a section takes, with the sort arrow where it is drawn.
    int headingWidth(int section) const
    {
        const QHeaderView* header = m_table->horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.text = m_table->model()->headerData(section, Qt::Horizontal).toString();
        const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        // The sort arrow is counted as wide as the section is tall, plus the header margin, and
        // only on the section that shows it.
        const bool arrow = header->isSortIndicatorShown() && header->sortIndicatorSection() == section;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // The width is never below minimumSectionSize, which setUpTable sets to 48.
        return std::max(header->minimumSectionSize(), size.width() + (arrow ? size.height() + margin : 0));
    }

    // What the column's texts take, as sizing to contents gives it: a column sized so has it
    // already; one given up is measured once per fill, not at each step of a resize.
    int contentsWidth(int section)
    {
        const QHeaderView* header = m_table->horizontalHeader();
        // A column sized to contents already has its content width as its section size. Only
        // columns that have given up width are measured and cached.
        if (header->sectionResizeMode(section) == QHeaderView::ResizeToContents)
            return header->sectionSize(section);
        const auto known = m_measured.constFind(section);
        if (known != m_measured.constEnd())
            return *known;
        const QAbstractItemView* view = m_table; // where the measure is public
        const int width = std::max(view->sizeHintForColumn(section), header->sectionSizeHint(section));
        m_measured.insert(section, width);
        return width;
    }

    void fitColumns()
    {
        QHeaderView* header = m_table->horizontalHeader();
        // needed is the stretch column's heading width plus the content widths of all other
        // visible columns. Hidden columns stay at 0 in widths.
        const int floor = headingWidth(m_stretch);
        std::vector<int> widths(size_t(header->count()), 0);
        int needed = floor;
        for (int section = 0; section < header->count(); ++section) {
            if (section == m_stretch || header->isSectionHidden(section))
                continue;
            widths[size_t(section)] = contentsWidth(section);
            needed += widths[size_t(section)];
        }
        const int room = m_table->viewport()->width();
        // When everything fits, the stretch column takes the rest of the room and all others size
        // to their contents.
        if (needed <= room) {
            for (int section = 0; section < header->count(); ++section)
                setMode(section, section == m_stretch ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        } else {
            // Otherwise, the overshoot of the columns up to and including the stretch column is
            // taken from the nearest columns first. Example: room 300, floor 80, and two earlier
            // columns of 120 and 150 with headings of 60 and 70 give before = 350. The second
            // column gives 50 and drops to 100, so the first gives nothing and keeps sizing to
            // contents.
            int before = floor;
            for (int section = 0; section < m_stretch; ++section)
                before += widths[size_t(section)];
            // Taken from the nearest column first, never below a column's own heading.
            for (int section = m_stretch - 1; section >= 0; --section) {
                if (header->isSectionHidden(section))
                    continue;
                const int give = std::clamp(before - room, 0, widths[size_t(section)] - headingWidth(section));
                before -= give;
                if (give > 0) {
                    setMode(section, QHeaderView::Interactive);
                    header->resizeSection(section, widths[size_t(section)] - give);
                } else {
                    setMode(section, QHeaderView::ResizeToContents);
                }
            }
            // Columns after the stretch column keep their full content widths. The table then
            // grows wider than the viewport, and per-pixel horizontal scrolling reaches them.
            for (int section = m_stretch + 1; section < header->count(); ++section)
                setMode(section, QHeaderView::ResizeToContents);
            setMode(m_stretch, QHeaderView::Interactive);
            // The stretch column is fixed at its heading width, which is the least this class
            // allows.
            header->resizeSection(m_stretch, floor);
        }
    }

    void setMode(int section, QHeaderView::ResizeMode mode)
    {
        QHeaderView* header = m_table->horizontalHeader();
        // The mode is changed only when it differs, which avoids a relayout and more
        // sectionResized signals on every fit.
        if (header->sectionResizeMode(section) != mode)
            header->setSectionResizeMode(section, mode);
    }

    QTableView* m_table;
    int m_stretch;
    bool m_fitting = false;
    // Content widths of the columns that have given up width, by section. The cache lives until
    // fit(true).
    QHash<int, int> m_measured;
};

BoardExplorerPanel::BoardExplorerPanel(QWidget* parent) : QDockWidget(parent)
{
    setWindowTitle(tr("Board explorer"));
    setObjectName(QStringLiteral("boardExplorerDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* container = new QWidget(this);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    m_filter = new QLineEdit(container);
    m_filter->setPlaceholderText(tr("Filter (reference, value, footprint, net…)"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);

    m_tabs = new QTabWidget(container);
    m_components = new QTableWidget(container);
    m_nets = new QTableWidget(container);
    // The stretch column is Footprint for components and Net for nets.
    m_componentColumns = setUpTable(m_components, {tr("Ref"), tr("Value"), tr("Footprint"), tr("State")}, 2);
    m_netColumns = setUpTable(m_nets, {tr("Net"), tr("Routed"), tr("Left"), tr("State")}, 0);
    // Net names are long (hierarchical sheets) and the dock narrow: they wrap, anywhere if
    // need be, rather than end in "…" after a few letters.
    m_nets->setWordWrap(true);
    m_nets->setItemDelegateForColumn(0, new WrappingDelegate(m_nets));
    // No net row can be shorter than one line, which is the height fitNetRows starts from.
    m_nets->verticalHeader()->setMinimumSectionSize(m_nets->verticalHeader()->defaultSectionSize());
    // A single-shot timer with a zero interval gathers the many resizes of the name column during
    // a drag or a relayout into one fitNetRows after control returns to the event loop.
    m_netRowFit = new QTimer(this);
    m_netRowFit->setSingleShot(true);
    m_netRowFit->setInterval(0);
    connect(m_netRowFit, &QTimer::timeout, this, &BoardExplorerPanel::fitNetRows);
    connect(m_nets->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0)
            m_netRowFit->start();
    });
    m_tabs->addTab(m_components, tr("Components"));
    m_tabs->addTab(m_nets, tr("Nets"));
    layout->addWidget(m_tabs, 1);

    m_count = new QLabel(container);
    m_count->setWordWrap(true);
    UiTheme::setMuted(m_count);
    layout->addWidget(m_count);
    setWidget(container);

    connect(m_filter, &QLineEdit::textChanged, this, &BoardExplorerPanel::onFilterChanged);
    connect(m_tabs, &QTabWidget::currentChanged, this, &BoardExplorerPanel::onTabChanged);
    for (QTableWidget* table : {m_components, m_nets}) {
        const bool component = table == m_components;
        // Both a click and an activation emit, and the captured flag picks the table. activate
        // reads the key from column 0 of the row, so any cell of a row gives the same key.
        connect(table, &QTableWidget::itemClicked, this, [this, component](QTableWidgetItem* i) { activate(i, component); });
        connect(table, &QTableWidget::itemActivated, this,
                [this, component](QTableWidgetItem* i) { activate(i, component); });
        // A change of sort column recounts the rows.
        connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { updateCount(); });
    }
    // Sets the text for the empty tables straight away.
    updateCount();
}

BoardExplorerPanel::HeadingInView* BoardExplorerPanel::setUpTable(QTableWidget* table, const QStringList& headers,
                                                                   int stretchColumn)
{
    table->setRowCount(0);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSortingEnabled(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // The font height plus 8 becomes the one-line row height, which fitNetRows uses as its base.
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(table->font()).height() + 8);
    table->setTextElideMode(Qt::ElideRight);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = table->horizontalHeader();
    header->setMinimumSectionSize(48);
    for (int column = 0; column < headers.size(); ++column)
        header->setSectionResizeMode(column, column == stretchColumn ? QHeaderView::Stretch
                                                                     : QHeaderView::ResizeToContents);
    // Tables start sorted by their first column, ascending.
    header->setSortIndicator(0, Qt::AscendingOrder);
    // The returned fitter is owned by the table, and the panel keeps it to call fit(true) after
    // each refill.
    return new HeadingInView(table, stretchColumn);
}

void BoardExplorerPanel::clearFilter()
{
    m_filter->clear();
}

void BoardExplorerPanel::onFilterChanged()
{
    updateCount();
}

void BoardExplorerPanel::onTabChanged()
{
    // Nets held back by setRows are filled the moment their tab becomes current, so the tab never
    // shows stale rows.
    if (netsShown())
        fillPendingNets();
    updateCount();
}

bool BoardExplorerPanel::netsShown() const
{
    return m_tabs->currentWidget() == m_nets;
}

void BoardExplorerPanel::updateCount()
{
    const QString filter = m_filter->text().trimmed();
    const int visibleComponents = applyFilter(m_components, filter);
    // While nets are pending, m_nets still holds the old rows, so their count is taken as the full
    // total and is not filtered.
    const int visibleNets = m_netsPending ? m_netTotal : applyFilter(m_nets, filter);
    // Index 0 is the Components tab, the first one added.
    const bool components = m_tabs->currentIndex() == 0;
    const int total = components ? m_componentTotal : m_netTotal;
    const int visible = components ? visibleComponents : visibleNets;
    // The %n plural follows the total, and %1 is the visible count, for example "3 of 12
    // components shown".
    if (total == 0)
        m_count->setText(components ? tr("No component. Import a netlist, then generate the 3D components.")
                                    : tr("No net. Import a netlist."));
    else if (visible != total)
        m_count->setText(components ? tr("%1 of %n component(s) shown", "", total).arg(visible)
                                    : tr("%1 of %n net(s) shown", "", total).arg(visible));
    else
        m_count->setText(components ? tr("%n component(s)", "", total) : tr("%n net(s)", "", total));
}

void BoardExplorerPanel::setRows(const QList<ComponentRow>& components, const QList<NetRow>& nets)
{
    // While this is set, activate ignores any item signal the refill sets off.
    m_suspended = true;
    // The key and scroll position are saved before the refill replaces every row. The selection is
    // restored by key, because sorting can move the row to another index.
    const QString componentKey = keyOfCurrentRow(m_components);
    const int componentScroll = m_components->verticalScrollBar()->value();
    m_componentTotal = int(components.size());
    fillComponents(components);
    // fit(true) is used because the texts changed and the cached widths of the narrowed columns no
    // longer hold.
    m_componentColumns->fit(true);
    if (!componentKey.isEmpty())
        selectKey(m_components, componentKey);
    m_components->verticalScrollBar()->setValue(componentScroll);
    m_suspended = false;
    // Thousands of nets are listed, and their names measured, only once their tab is opened.
    m_netTotal = int(nets.size());
    // The nets are only stored here. fillPendingNets lists them when the tab is shown, or at once
    // if it already is.
    m_pendingNets = nets;
    m_netsPending = true;
    if (netsShown())
        fillPendingNets();
    updateCount();
}

void BoardExplorerPanel::fillPendingNets()
{
    if (!m_netsPending)
        return;
    m_netsPending = false;
    m_suspended = true;
    const QString netKey = keyOfCurrentRow(m_nets);
    const int netScroll = m_nets->verticalScrollBar()->value();
    // std::exchange hands the list over and leaves m_pendingNets empty, so the stored copy does
    // not outlive the fill.
    fillNets(std::exchange(m_pendingNets, {}));
    m_netColumns->fit(true);
    if (!netKey.isEmpty())
        selectKey(m_nets, netKey);
    m_nets->verticalScrollBar()->setValue(netScroll);
    m_suspended = false;
    // New rows come in unhidden, so the filter is applied again. The callers update the count
    // afterwards.
    applyFilter(m_nets, m_filter->text().trimmed());
    // Row heights are fitted right away rather than through the timer, so the freshly filled rows
    // never show at one line.
    fitNetRows();
}

// Rows take one line but for a name wider than its column, which gets the lines it wraps on,
// counted once per name and column width: laying out every cell of every row to size them
// would cost each refresh as much again as the whole fill.
void BoardExplorerPanel::fitNetRows()
{
    // Stopping the timer drops a queued fit that this call makes redundant.
    m_netRowFit->stop();
    const int width = WrappingDelegate::textWidth(m_nets, m_nets->columnWidth(0));
    // A new wrap width makes every stored line count stale.
    if (width != m_netNameWidth)
        m_netNameLines.clear();
    m_netNameWidth = width;
    const int standard = m_nets->verticalHeader()->defaultSectionSize();
    const QFont font = m_nets->font();
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    QHash<QString, int> fitted; // the names shown now, so that the count does not outlive its net
    fitted.reserve(m_nets->rowCount());
    for (int row = 0; row < m_nets->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_nets->item(row, 0);
        if (!cell)
            continue;
        const QString name = cell->text();
        // value() gives 0 for a name that has not been measured, and lineCount never returns 0, so
        // 0 always means measure it now.
        int lines = m_netNameLines.value(name);
        if (lines == 0)
            lines = WrappingDelegate::lineCount(name, font, width);
        fitted.insert(name, lines);
        // Each extra line adds one line spacing: standard 24, spacing 16 and 3 lines give 56.
        const int height = standard + (lines - 1) * lineSpacing;
        if (m_nets->rowHeight(row) != height)
            m_nets->setRowHeight(row, height);
    }
    // The cache is replaced, not merged, so it keeps only the names listed now.
    m_netNameLines = std::move(fitted);
}

void BoardExplorerPanel::fillComponents(const QList<ComponentRow>& rows)
{
    QHeaderView* header = m_components->horizontalHeader();
    // The sort is saved and sorting is switched off during the fill. With sorting on, each setItem
    // could move its row while the row is still being filled.
    const int sortColumn = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    // The guard is destroyed at the end of the function, after sortItems, so the columns are sized
    // once over the sorted rows.
    const ColumnSizingDeferred sizing(m_components);
    m_components->setSortingEnabled(false);
    m_components->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ComponentRow& row = rows.at(r);
        const QString toolTip = tr("%1 — %2\n%3\nPads: %4 · Nets: %5")
                                    .arg(row.ref, row.value.isEmpty() ? tr("no value") : row.value,
                                         row.footprint.isEmpty() ? tr("no footprint") : row.footprint)
                                    .arg(row.pads)
                                    .arg(row.nets);
        QString text;
        int severity = 0;
        QColor colour;
        // The state codes come from buildComponentRows: 0 placed, 1 footprint missing, 2 in the
        // netlist but not placed, and anything else placed but not in the netlist. Severity is the
        // sort key of the State column, from 0 fine to 3 footprint missing.
        switch (row.state) {
        case 0:
            text = tr("Placed");
            severity = row.noCavity ? 1 : 0;
            if (row.noCavity)
                colour = UiTheme::warningColor(palette());
            break;
        case 1:
            text = tr("Footprint missing");
            severity = 3;
            colour = UiTheme::errorColor(palette());
            break;
        case 2:
            text = tr("Not placed");
            severity = 2;
            colour = UiTheme::warningColor(palette());
            break;
        default:
            text = tr("Not in netlist");
            severity = 2;
            colour = UiTheme::warningColor(palette());
            break;
        }
        // The suffix goes on every state, but only the placed state also moves to severity 1 and
        // the warning colour.
        if (row.noCavity)
            text += tr(" · no cavity");
        SortableItem* key = item(row.ref, toolTip);
        key->setData(kKeyRole, row.ref);
        m_components->setItem(r, 0, key);
        m_components->setItem(r, 1, item(row.value, toolTip));
        m_components->setItem(r, 2, item(row.footprint, toolTip));
        m_components->setItem(r, 3, stateItem(text, severity, colour, toolTip));
    }
    m_components->setSortingEnabled(true);
    // The indicator is put back before sorting, so the header arrow matches the order of the rows.
    header->setSortIndicator(sortColumn, order);
    m_components->sortItems(sortColumn, order);
}

void BoardExplorerPanel::fillNets(const QList<NetRow>& rows)
{
    QHeaderView* header = m_nets->horizontalHeader();
    const int sortColumn = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const ColumnSizingDeferred sizing(m_nets);
    m_nets->setSortingEnabled(false);
    m_nets->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const NetRow& row = rows.at(r);
        QString text;
        int severity = 0;
        QColor colour;
        // The base state comes from the link counts. Each later check then overrides it or appends
        // to it: missing pins at severity 2, then detached ends, dangling T junctions and
        // conflicts at severity 3.
        if (row.totalLinks == 0) {
            text = tr("Nothing to route");
        } else if (row.unroutedLinks == 0) {
            text = tr("Routed");
            colour = UiTheme::successColor(palette());
        } else {
            text = tr("To route");
            severity = 1;
        }
        if (row.missingPins > 0) {
            // Nothing left to route among the pads on the board is not a finished net.
            const QString missing = tr("%n pin(s) missing", "", row.missingPins);
            // With links still unrouted, the missing pins are appended, as in "To route · 1 pin
            // missing". Otherwise they replace "Routed" or "Nothing to route".
            text = row.unroutedLinks > 0 ? text + QStringLiteral(" · ") + missing : missing;
            colour = UiTheme::warningColor(palette());
            severity = 2;
        }
        if (row.detachedEnds > 0) {
            // Detached ends replace any earlier text completely, together with its colour.
            text = tr("%n detached end(s)", "", row.detachedEnds);
            colour = UiTheme::errorColor(palette());
            severity = 3;
        }
        if (row.danglingT > 0) {
            const QString dangling = tr("%n dangling T", "", row.danglingT);
            text = row.detachedEnds > 0 ? text + QStringLiteral(" · ") + dangling : dangling;
            colour = UiTheme::errorColor(palette());
            severity = 3;
        }
        if (row.conflictTracks > 0) {
            const QString conflict = tr("%n track(s) too close to another net", "", row.conflictTracks);
            // Severity 3 here means an error text is already present, so the conflict is appended
            // to it; otherwise it replaces the warning or base text.
            text = severity == 3 ? text + QStringLiteral(" · ") + conflict : conflict;
            colour = UiTheme::errorColor(palette());
            severity = 3;
        }
        QString toolTip = tr("%1 — %n pad(s)", "", row.pads).arg(row.name) + QLatin1Char('\n') + text;
        if (row.unroutedLinks > 0)
            toolTip += QLatin1Char('\n') + tr("%1 mm left to route").arg(UiTheme::decimal(row.unroutedLengthMm, 1));
        if (row.missingPins > 0)
            toolTip += QLatin1Char('\n')
                + tr("%n pin(s) of this net have no pad on the board: their component has no footprint or is "
                     "not placed.", "", row.missingPins);
        // With 5 links of which 2 are unrouted, the cell shows "3/5" and sorts by 3. The Left
        // column sorts by the unrouted count.
        const int routed = row.totalLinks - row.unroutedLinks;
        SortableItem* key = item(row.name, toolTip);
        key->setData(kKeyRole, row.name);
        m_nets->setItem(r, 0, key);
        m_nets->setItem(r, 1, sortedItem(QStringLiteral("%1/%2").arg(routed).arg(row.totalLinks), routed, toolTip));
        m_nets->setItem(r, 2, sortedItem(QString::number(row.unroutedLinks), row.unroutedLinks, toolTip));
        m_nets->setItem(r, 3, stateItem(text, severity, colour, toolTip));
    }
    m_nets->setSortingEnabled(true);
    header->setSortIndicator(sortColumn, order);
    m_nets->sortItems(sortColumn, order);
}

void BoardExplorerPanel::activate(QTableWidgetItem* cell, bool component)
{
    // Clicks during a refill, null items and rows without a key emit nothing.
    if (m_suspended || !cell)
        return;
    QTableWidget* table = component ? m_components : m_nets;
    const QTableWidgetItem* keyCell = table->item(cell->row(), 0);
    const QString key = keyCell ? keyCell->data(kKeyRole).toString() : QString();
    if (key.isEmpty())
        return;
    if (component)
        emit componentActivated(key);
    else
        emit netActivated(key);
}

void BoardExplorerPanel::selectComponent(const QString& ref)
{
    // Suspending keeps activate from emitting while the row is selected here from code.
    m_suspended = true;
    bool found = false;
    for (int row = 0; row < m_components->rowCount() && !found; ++row) {
        const QTableWidgetItem* cell = m_components->item(row, 0);
        if (cell && cell->data(kKeyRole).toString() == ref) {
            m_components->selectRow(row);
            m_components->scrollToItem(cell);
            found = true;
        }
    }
    // When the reference is not listed, both the selection and the current cell are cleared, so no
    // other row stays highlighted.
    if (!found) {
        m_components->clearSelection();
        m_components->setCurrentCell(-1, -1);
    }
    m_suspended = false;
}

QList<BoardExplorerPanel::ComponentRow> BoardExplorerPanel::buildComponentRows(
    const QMap<QString, NetlistComponent>& netlistComponents, const QMap<QString, PlacedComponentData>& placed,
    const QList<NetlistNet>& nets)
{
    // Distinct net names per reference: a pin listed twice in one net counts that net once. Nets
    // with an empty name are skipped.
    QHash<QString, QSet<QString>> netsOf;
    for (const NetlistNet& net : nets) {
        if (net.netName.isEmpty())
            continue;
        for (const PadId& pin : net.connectedPins)
            if (!pin.ref.isEmpty())
                netsOf[pin.ref].insert(net.netName);
    }
    QMap<QString, ComponentRow> rows;
    // Each netlist component starts as not placed (state 2), with its pin count as its pad count
    // and no nets.
    for (const NetlistComponent& component : netlistComponents)
        rows.insert(component.ref, {component.ref, component.value, component.footprint, 2, false,
                                    int(component.pins.size()), 0});
    for (const PlacedComponentData& component : placed) {
        if (component.ref.isEmpty())
            continue;
        auto row = rows.find(component.ref);
        // A placed component missing from the netlist gets a row of its own with state 3, or state
        // 1 when its footprint is missing. A component in the netlist becomes 0 or 1.
        if (row == rows.end()) {
            row = rows.insert(component.ref, ComponentRow{component.ref, {}, {}, 3, false, 0, 0});
            if (component.hasMissingFootprint)
                row->state = 1;
        } else {
            row->state = component.hasMissingFootprint ? 1 : 0;
        }
        // The placed pad count replaces the netlist pin count.
        row->pads = int(component.pads.size());
        row->noCavity = !component.bodyEnabled;
        // The footprint shown is the assigned one, then footprintName, then the requested one.
        // When all three are empty, the netlist's value stays.
        if (!component.assignedFootprint.isEmpty())
            row->footprint = component.assignedFootprint;
        else if (!component.footprintName.isEmpty())
            row->footprint = component.footprintName;
        else if (!component.requestedFootprint.isEmpty())
            row->footprint = component.requestedFootprint;
    }
    QList<ComponentRow> out;
    // QMap iteration hands the rows back in key order of their references. The table then sorts
    // them again.
    for (ComponentRow& row : rows) {
        row.nets = int(netsOf.value(row.ref).size());
        out.append(row);
    }
    return out;
}

QList<BoardExplorerPanel::NetRow> BoardExplorerPanel::buildNetRows(
    const QList<NetlistNet>& nets, const QMap<QString, NetRatsnestStats>& stats,
    const QList<NetConnectivity::EndIssue>& issues, const QList<NetConnectivity::UnresolvedJunction>& junctions)
{
    // Nets that share a name merge into one row with the union of their valid pins. Nets without a
    // name are left out.
    QMap<QString, QSet<PadId>> padsOf;
    for (const NetlistNet& net : nets) {
        if (net.netName.isEmpty())
            continue;
        QSet<PadId>& pads = padsOf[net.netName];
        for (const PadId& pin : net.connectedPins)
            if (pin.isValid())
                pads.insert(pin);
    }
    QHash<QString, int> detached;
    QHash<QString, int> dangling;
    // Issues and junctions are counted per net name. Counts for names that no netlist net has
    // never reach a row.
    for (const NetConnectivity::EndIssue& issue : issues)
        if (!issue.netName.isEmpty())
            ++detached[issue.netName];
    for (const NetConnectivity::UnresolvedJunction& junction : junctions)
        if (!junction.netName.isEmpty())
            ++dangling[junction.netName];
    QList<NetRow> out;
    for (auto it = padsOf.cbegin(); it != padsOf.cend(); ++it) {
        // value() gives default statistics for a net that stats does not hold.
        const NetRatsnestStats s = stats.value(it.key());
        // One row per named net of the netlist. Its pad count is the number of distinct valid
        // pins, and the detached and dangling counts are 0 when no issue names the net.
        out.append({it.key(), int(it.value().size()), s.totalLinks, s.unroutedLinks, s.unroutedLengthMm,
                    detached.value(it.key()), dangling.value(it.key()), 0, s.missingPins});
    }
    return out;
}
