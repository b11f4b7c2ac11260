#include "app/ArchiveWindow.h"
#include "archive/Archive.h"
#include "session/ArchiveLocation.h"
#include "support/ModalCloser.h"
#include "support/RelayContent.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QInputDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const ArchiveRelayIdentity feeder{QStringLiteral("ПС Северная / яч. 7"),
                                  QStringLiteral("/dev/ttyUSB0 19200 Бод"), 5};
const ArchiveRelayIdentity other{QStringLiteral("ПС Южная / яч. 2"),
                                 QStringLiteral("10.0.5.20:4001"), 1};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsRelaysAndComparesTwoSnapshots();
    void recordIsSavedAsStored();
    void snapshotIsHandedOn_data();
    void snapshotIsHandedOn();
    void unusableLocationIsNamed_data();
    void unusableLocationIsNamed();
    void anotherArchiveIsKeptButNeverAPassword();

private:
    std::unique_ptr<ArchiveWindow> openWindow(const QString& location);
    // Selects the rows of these items in the window's item table.
    void select(ArchiveWindow& window, const QVector<qint64>& ids);
    QPushButton* button(ArchiveWindow& window, const char* name);

    QTemporaryDir files;
    QString location;
    std::unique_ptr<QSettings> store;
    QVector<ConfigFile::RegisterValue> newer;
    QVector<uint16_t> changed;
    qint64 olderId = -1;
    qint64 newerId = -1;
    qint64 recordId = -1;
    QByteArray cfg;
    QByteArray dat;
};

void TestArchiveWindow::initTestCase()
{
    qunsetenv("TALVIK_ARCHIVE");
    QVERIFY(files.isValid());
    location = files.filePath(QStringLiteral("archive.sqlite"));
    Archive archive;
    QVERIFY2(archive.open(location), qPrintable(archive.errorText()));

    QVector<ConfigFile::RegisterValue> older =
        ConfigFile::registerValues(ConfigFile(nullptr).document());
    for (ConfigFile::RegisterValue& value : older)
        value.value = relaycontent::plausibleRegister(value.reg);
    newer = older;
    for (const int index : {5, 20}) {
        ++newer[index].value;
        changed.append(newer.at(index).reg);
    }

    // Every byte value, so that nothing is lost as text on the way.
    for (int value = 0; value < 512; ++value)
        (value < 256 ? cfg : dat).append(static_cast<char>(value % 256));

    olderId = archive.storeSettings(feeder, older);
    newerId = archive.storeSettings(feeder, newer);
    QVERIFY(archive.storeJournal(feeder, {}, 0) > 0);
    recordId = archive.storeRecord(feeder, QStringLiteral("rec_01"), cfg, dat);
    QVERIFY(archive.storeSettings(other, older) > 0);
    QVERIFY2(olderId > 0 && newerId > 0 && recordId > 0, qPrintable(archive.errorText()));
}

std::unique_ptr<ArchiveWindow> TestArchiveWindow::openWindow(const QString& where)
{
    store = std::make_unique<QSettings>(files.filePath(QStringLiteral("client.ini")),
                                        QSettings::IniFormat);
    store->setValue(QLatin1String(ArchiveLocation::settingsKey), where);
    auto window = std::make_unique<ArchiveWindow>(store.get());
    window->show();
    return window;
}

void TestArchiveWindow::select(ArchiveWindow& window, const QVector<qint64>& ids)
{
    auto* items = window.findChild<QTableWidget*>(QStringLiteral("tableItems"));
    items->clearSelection();
    for (int row = 0; row < items->rowCount(); ++row) {
        if (ids.contains(items->item(row, 0)->text().toLongLong()))
            items->selectionModel()->select(items->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }
}

QPushButton* TestArchiveWindow::button(ArchiveWindow& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

void TestArchiveWindow::listsRelaysAndComparesTwoSnapshots()
{
    const std::unique_ptr<ArchiveWindow> window = openWindow(location);
    // Opened from the menu: one window however often it is asked for.
    QWidget main;
    QAction action(&main);
    ArchiveWindow::attach(&action, &main, store.get());
    action.trigger();
    action.trigger();
    QCOMPARE(main.findChildren<ArchiveWindow*>().size(), 1);

    auto* relays = window->findChild<QTableWidget*>(QStringLiteral("tableRelays"));
    auto* items = window->findChild<QTableWidget*>(QStringLiteral("tableItems"));
    QCOMPARE(relays->rowCount(), 2);
    QCOMPARE(relays->item(0, 0)->text(), feeder.name);
    QStringList kinds;
    for (int row = 0; row < items->rowCount(); ++row)
        kinds << items->item(row, 2)->text();
    QCOMPARE(kinds, QStringList({"Осциллограмма", "Журнал", "Уставки", "Уставки"}));
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("labelArchive"))->text().contains(location));

    select(*window, {newerId, olderId});
    QVERIFY(button(*window, "buttonCompare")->isEnabled());
    QStringList headers;
    QStringList registers;
    ModalCloser closer;
    closer.expectDialog([&](QDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        for (int column = 1; column <= 2; ++column)
            headers << table->horizontalHeaderItem(column)->text();
        for (int row = 0; row < table->rowCount(); ++row)
            registers << table->item(row, 3)->text();
        return false;
    });
    button(*window, "buttonCompare")->click();
    QVERIFY2(closer.waitUntilDone(), closer.describe());
    QCOMPARE(closer.seen.value(0).title, QStringLiteral("Сравнение снимков"));
    QCOMPARE(registers,
             QStringList({QString::number(changed.at(0)), QString::number(changed.at(1))}));
    // The older snapshot is the first side.
    QVERIFY(headers.value(0).startsWith(QStringLiteral("№%1 ").arg(olderId)));
    QVERIFY(headers.value(1).startsWith(QStringLiteral("№%1 ").arg(newerId)));
}

void TestArchiveWindow::recordIsSavedAsStored()
{
    const std::unique_ptr<ArchiveWindow> window = openWindow(location);
    select(*window, {recordId});
    QTemporaryDir folder;
    ModalCloser closer;
    closer.expectFileDialog(folder.path());
    button(*window, "buttonSaveAs")->click();
    QVERIFY2(closer.waitUntilDone(), closer.describe());
    const QStringList saved = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(saved.size(), 2);
    QCOMPARE(fileBytes(folder.filePath(saved.at(0))), cfg);
    QCOMPARE(fileBytes(folder.filePath(saved.at(1))), dat);
}

void TestArchiveWindow::snapshotIsHandedOn_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::newRow("open as a settings file") << QByteArray("buttonOpenSnapshot");
    QTest::newRow("write to the relay") << QByteArray("buttonWriteSnapshot");
}

void TestArchiveWindow::snapshotIsHandedOn()
{
    QFETCH(QByteArray, buttonName);
    const std::unique_ptr<ArchiveWindow> window = openWindow(location);
    QVector<ConfigFile::RegisterValue> handed;
    QString title;
    connect(window.get(), &ArchiveWindow::openSnapshotRequested, this,
            [&](const QVector<ConfigFile::RegisterValue>& values, const QString& name) {
                handed = values;
                title = name;
            });
    connect(window.get(), &ArchiveWindow::writeSnapshotRequested, this,
            [&](const QVector<ConfigFile::RegisterValue>& values) { handed = values; });
    select(*window, {newerId});
    button(*window, buttonName.constData())->click();
    QCOMPARE(handed.size(), newer.size());
    for (int i = 0; i < newer.size(); ++i)
        QVERIFY(handed.at(i).reg == newer.at(i).reg && handed.at(i).value == newer.at(i).value);
    if (buttonName == "buttonOpenSnapshot")
        QVERIFY(title.contains(feeder.name) && title.contains(QStringLiteral("№%1").arg(newerId)));
}

void TestArchiveWindow::unusableLocationIsNamed_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in the folder's place") << "blocker/archive.sqlite"
                                                  << "Архив недоступен: не удалось создать папку";
    QTest::newRow("a password in the address") << "postgresql://user:secret@localhost/talvik"
                                               << "Архив недоступен: пароль";
    QTest::newRow("turned off") << "none"
                                << "Архив отключён";
}

void TestArchiveWindow::unusableLocationIsNamed()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QFile blocker(files.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = where.startsWith(QLatin1String("blocker")) ? files.filePath(where) : where;
    const std::unique_ptr<ArchiveWindow> window = openWindow(path);
    const QString label = window->findChild<QLabel*>(QStringLiteral("labelArchive"))->text();
    QVERIFY2(label.startsWith(reason), qPrintable(label));
    QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("tableRelays"))->rowCount(), 0);
}

// "Другой архив…": the location goes into the settings and the window shows
// that archive; an address with a password is refused and the settings keep
// the one before.
void TestArchiveWindow::anotherArchiveIsKeptButNeverAPassword()
{
    const std::unique_ptr<ArchiveWindow> window = openWindow(QStringLiteral("none"));
    QSignalSpy changed(window.get(), &ArchiveWindow::locationChanged);
    ModalCloser closer;
    const auto answer = [&closer](const QString& text) {
        closer.expectDialog([text](QDialog* dialog) {
            auto* ask = qobject_cast<QInputDialog*>(dialog);
            if (ask != nullptr)
                ask->setTextValue(text);
            return ask != nullptr;
        });
    };
    answer(location);
    button(*window, "buttonLocation")->click();
    QVERIFY2(closer.waitUntilDone(), closer.describe());
    QCOMPARE(store->value(QLatin1String(ArchiveLocation::settingsKey)).toString(), location);
    QCOMPARE(window->findChild<QTableWidget*>("tableRelays")->rowCount(), 2);
    QCOMPARE(changed.size(), 1);

    answer(QStringLiteral("postgresql://team:secret@db.example/archive"));
    closer.expectMessageBox();
    button(*window, "buttonLocation")->click();
    QVERIFY2(closer.waitUntilDone(), closer.describe());
    QCOMPARE(store->value(QLatin1String(ArchiveLocation::settingsKey)).toString(), location);
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
