// The window in French, as a French user starts it (the catalogue and its numbers installed
// before the window is made): the 3D view's cube and the explorer's tabs read French, and the
// print plan's measures use the one decimal separator of the spin box beside them. Beside it, in
// English too, the explorer's columns at the window's least size, where French texts are longer.
#include "mainwindowprobe.h"
#include "partfiles.h"
#include "testsupport.h"

#include "app/boardexplorerpanel.h"
#include "app/translationloader.h"
#include "outputs/printplandialog.h"
#include "view/occwidget.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_ListOfInteractive.hxx>
#include <AIS_ViewCube.hxx>

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QStyle>
#include <QLocale>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(WindowInFrench, ReadsFrenchWithOneDecimalSeparator)
{
    TestSupport::IsolatedSettings settings;
    QTranslator french;
    ASSERT_FALSE(TranslationLoader::loadFirstAvailable(french, {QStringLiteral("fr_FR")}).isEmpty());
    QCoreApplication::installTranslator(&french);
    TranslationLoader::useNumbersOf(french.language());
    struct Restore
    {
        QTranslator& translator;
        ~Restore()
        {
            QCoreApplication::removeTranslator(&translator);
            QLocale::setDefault(QLocale::system());
        }
    } restore{french};
    MainWindow window;
    MainWindowProbe probe(window);
    window.show();
    ASSERT_TRUE(waitFor([&] { return probe.viewerReady(); }));

    AIS_ListOfInteractive shown;
    probe.occWidget()->context()->DisplayedObjects(shown);
    opencascade::handle<AIS_ViewCube> cube;
    for (const opencascade::handle<AIS_InteractiveObject>& object : shown)
        if (!opencascade::handle<AIS_ViewCube>::DownCast(object).IsNull())
            cube = opencascade::handle<AIS_ViewCube>::DownCast(object);
    ASSERT_FALSE(cube.IsNull());
    const struct
    {
        V3d_TypeOfOrientation side;
        const char* label;
    } sides[] = {{V3d_TypeOfOrientation_Zup_Front, "AVANT"},  {V3d_TypeOfOrientation_Zup_Back, "ARRIÈRE"},
                 {V3d_TypeOfOrientation_Zup_Left, "GAUCHE"},  {V3d_TypeOfOrientation_Zup_Right, "DROITE"},
                 {V3d_TypeOfOrientation_Zup_Top, "DESSUS"},   {V3d_TypeOfOrientation_Zup_Bottom, "DESSOUS"}};
    for (const auto& side : sides)
        EXPECT_STREQ(cube->BoxSideLabel(side.side).ToCString(), side.label);
    const QTabWidget* tabs = probe.boardExplorer()->tabs();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Composants"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Réseaux"));

    // The print plan's part height and pause beside its layer height.
    QTemporaryDir dir;
    const QString part = dir.filePath("part.step");
    ASSERT_TRUE(PartFiles::writeStep(part, {PartFiles::box(40, 20, 29.21)}));
    ASSERT_TRUE(window.importStepFile(part));
    probe.placeResistor("R1", gp_Pnt(20.0, 10.0, 12.0));
    window.showPrintPlan();
    auto* plan = window.findChild<PrintPlanDialog*>();
    ASSERT_NE(plan, nullptr);
    QStringList measures{plan->findChild<QDoubleSpinBox*>()->text()};
    for (const QLabel* label : plan->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral(" mm")))
            measures << label->text();
    const QTableWidget* table = plan->findChild<QTableWidget*>();
    ASSERT_GT(table->rowCount(), 0);
    for (int column = 0; column < table->columnCount(); ++column)
        measures << table->item(0, column)->text();
    const QString all = measures.join(QStringLiteral(" | "));
    EXPECT_TRUE(all.contains(QStringLiteral("0,20 mm"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("29,21"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QRegularExpression(QStringLiteral("\\d\\.\\d")))) << all.toStdString();
}

namespace {

struct Language
{
    const char* name;
    const char* catalogue; // none: the texts as written
    const char* heading;
};

class ExplorerColumns : public ::testing::TestWithParam<Language>
{
};

} // namespace

// On a 1280 × 800 screen the window opens at its least size with the explorer docked beside the
// view. The footprint column gives way to the others, whose widths follow their texts: on a
// design whose values and states are long it still shows its whole heading.
TEST_P(ExplorerColumns, FootprintColumnShowsItsHeadingAtTheDefaultSize)
{
    const Language& language = GetParam();
    TestSupport::IsolatedSettings settings;
    QTranslator translator;
    if (language.catalogue) {
        const QStringList wanted{QString::fromLatin1(language.catalogue)};
        ASSERT_FALSE(TranslationLoader::loadFirstAvailable(translator, wanted).isEmpty());
        QCoreApplication::installTranslator(&translator);
    }
    struct Restore
    {
        QTranslator& translator;
        ~Restore() { QCoreApplication::removeTranslator(&translator); }
    } restore{translator};
    MainWindow window;
    MainWindowProbe probe(window);
    window.show();
    ASSERT_TRUE(waitFor([&] { return probe.viewerReady(); }));
    using Row = BoardExplorerPanel::ComponentRow;
    const QList<Row> rows = {
        {"R1", "10k", "Resistor_SMD:R_0805_2012Metric", 0, false, 2, 2},
        {"C12", "100nF 50V X7R", "Capacitor_SMD:C_0603_1608Metric", 1, false, 0, 2},
        {"C20", "470uF 16V low ESR 105°C", "Capacitor_THT:CP_Radial_D8.0mm_P3.50mm", 0, false, 2, 2},
        {"U3", "ATmega328P-AU", "Package_QFP:TQFP-32_7x7mm_P0.8mm", 0, true, 32, 12},
        {"J1", "Conn_01x04", "Connector_PinHeader_2.54mm:PinHeader_1x04_P2.54mm_Vertical", 2, false, 4, 4},
        {"TP10", "TestPoint", "TestPoint:TestPoint_Pad_D1.0mm", 3, false, 1, 1},
    };
    probe.boardExplorer()->setRows(rows, {});
    drainEvents();
    QTableWidget* table = probe.boardExplorer()->componentTable();
    QHeaderView* header = table->horizontalHeader();
    const QString heading = table->horizontalHeaderItem(2)->text();
    EXPECT_EQ(heading.toStdString(), language.heading);
    const int needed = QFontMetrics(header->font()).horizontalAdvance(heading)
        + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    EXPECT_GE(header->sectionSize(2), needed) << heading.toStdString() << " is cut";
    const int left = header->sectionViewportPosition(2);
    EXPECT_GE(left, 0);
    EXPECT_LE(left + needed, table->viewport()->width()) << heading.toStdString() << " lies out of view";
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerColumns,
                         ::testing::Values(Language{"English", nullptr, "Footprint"},
                                           Language{"French", "fr_FR", "Empreinte"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });
