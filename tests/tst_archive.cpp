// The archive on SQLite and, where a server is installed, on a throwaway
// PostgreSQL server: the same cases on both.

#include "archive/Archive.h"
#include "archive/ArchiveExport.h"
#include "records/ComtradeWriter.h"
#include "records/CrashProcessHeader.h"
#include "records/JournalCsv.h"
#include "support/RelayContent.h"
#include "support/ThrowawayPostgres.h"

#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <unistd.h>

namespace {

const ArchiveRelayIdentity feeder{QStringLiteral("ПС Северная / яч. 7"),
                                  QStringLiteral("/dev/ttyUSB0 19200 Бод"), 5};
// No connection text: stored as an empty one.
const ArchiveRelayIdentity other{QStringLiteral("ПС Южная / яч. 2"), QString(), 1};

using Registers = QList<QPair<int, int>>;

// Root writes through file permissions: while this lives, the test is nobody,
// to whom a read-only file is as read-only as to its user.
struct OrdinaryUser
{
    OrdinaryUser()
    {
        if (root) {
            setegid(65534);
            seteuid(65534);
        }
    }
    ~OrdinaryUser()
    {
        if (root) {
            seteuid(0);
            setegid(0);
        }
    }
    const bool root = geteuid() == 0;
};

Registers pairs(const QVector<ConfigFile::RegisterValue>& values)
{
    Registers result;
    for (const ConfigFile::RegisterValue& value : values)
        result.append({value.reg, value.value});
    return result;
}

// The registers a settings file holds, none of them zero.
QVector<ConfigFile::RegisterValue> settingsImage()
{
    QVector<ConfigFile::RegisterValue> image =
        ConfigFile::registerValues(ConfigFile(nullptr).document());
    for (ConfigFile::RegisterValue& value : image)
        value.value = relaycontent::plausibleRegister(value.reg);
    return image;
}

QVector<JournalEntry> journal()
{
    QVector<JournalEntry> entries;
    for (int position = 0; position < RelayMap::journalEntryCount; ++position) {
        const QByteArray bytes = relaycontent::journalEntry(position);
        entries.append(JournalEntry::decode(reinterpret_cast<const uint8_t*>(bytes.data())));
    }
    return entries;
}

QList<QByteArray> bytesOf(const QVector<JournalEntry>& entries)
{
    QList<QByteArray> result;
    for (const JournalEntry& entry : entries)
        result.append(entry.encode());
    return result;
}

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedItemsComeBackAsStored_data();
    void storedItemsComeBackAsStored();
    void newerSchemaIsRefusedUntouched_data();
    void newerSchemaIsRefusedUntouched();
    void failedStoreLeavesNothing_data();
    void failedStoreLeavesNothing();
    void unusableLocationsAreRefused_data();
    void unusableLocationsAreRefused();

private:
    void addDatabaseRows();
    bool newLocation(QString* location);
    // Runs statements on the archive's database through a connection of the
    // test's own; the first value of the last one's first row.
    QVariant raw(const QString& location, const QStringList& statements);

    QTemporaryDir files;
    int fileCount = 0;
    ThrowawayPostgres postgres;
    QString postgresMissing;
};

void TestArchive::initTestCase()
{
    QVERIFY(files.isValid());
    postgres.start(&postgresMissing);
}

void TestArchive::addDatabaseRows()
{
    QTest::addColumn<QString>("database");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
}

bool TestArchive::newLocation(QString* location)
{
    QFETCH(QString, database);
    if (database == QLatin1String("sqlite")) {
        *location = files.filePath(QStringLiteral("new/archive%1.sqlite").arg(++fileCount));
        return true;
    }
    *location = postgres.isRunning() ? postgres.newDatabase() : QString();
    return !location->isEmpty();
}

QVariant TestArchive::raw(const QString& location, const QStringList& statements)
{
    const QString name = QStringLiteral("test-raw");
    QVariant value;
    {
        QSqlDatabase db = location.startsWith(QLatin1String("postgresql"))
                              ? postgres.connection(location, name)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!location.startsWith(QLatin1String("postgresql")))
            db.setDatabaseName(location);
        if (!db.open())
            qWarning() << db.lastError().text();
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                qWarning() << statement << query.lastError().text();
        }
        if (query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

void TestArchive::storedItemsComeBackAsStored_data()
{
    addDatabaseRows();
}

void TestArchive::storedItemsComeBackAsStored()
{
    QString location;
    if (!newLocation(&location))
        QSKIP(qPrintable(postgresMissing));
    Archive archive;
    QVERIFY2(archive.open(location), qPrintable(archive.errorText()));

    const QVector<ConfigFile::RegisterValue> image = settingsImage();
    const QVector<ConfigFile::RegisterValue> before{{8, 500}, {9, 50}, {56, 1}};
    const QVector<ConfigFile::RegisterValue> after{{8, 600}, {9, 50}, {56, 0}};
    const QString verification = QStringLiteral("Реле не хранит записанное значение у 2 из 3");
    QVector<JournalEntry> first = journal();
    // Two events later: the relay wrote them after its pointer, over an
    // event and an empty slot.
    QVector<JournalEntry> second = first;
    second[5].millisecond = 999;
    second[6] = second[5];
    second[6].type = 3;
    const QByteArray recordFile = relaycontent::faultRecord(0, 600);
    const CrashProcessHeader header =
        CrashProcessHeader::decode(reinterpret_cast<const uint8_t*>(recordFile.constData()));
    QBuffer cfg;
    QBuffer dat;
    QVERIFY(cfg.open(QIODevice::WriteOnly) && ComtradeWriter::writeCfg(cfg, header));
    QVERIFY(dat.open(QIODevice::WriteOnly) &&
            ComtradeWriter::writeDat(dat, header, recordFile.mid(CrashProcessHeader::size)));

    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const QVector<qint64> ids{
        archive.storeSettings(feeder, image),
        archive.storeWrite(feeder, before, after, 3, false, verification),
        archive.storeJournal(feeder, first, 4), archive.storeJournal(feeder, second, 6),
        archive.storeRecord(feeder, ComtradeWriter::baseName(header), cfg.data(), dat.data())};
    QVERIFY2(archive.storeSettings(other, image) > 0, qPrintable(archive.errorText()));
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    QVERIFY2(!ids.contains(-1), qPrintable(archive.errorText()));

    // A second archive object on the same database sees it all.
    Archive reader;
    QVERIFY2(reader.open(location), qPrintable(reader.errorText()));
    const QVector<ArchiveItem> items = reader.items(QStringLiteral("  ПС Северная / яч. 7 "));
    QCOMPARE(items.size(), 5);
    const QList<ArchiveKind> kinds{ArchiveKind::Record, ArchiveKind::Journal, ArchiveKind::Journal,
                                   ArchiveKind::Write, ArchiveKind::Settings};
    const QStringList summaries{
        QStringLiteral("Осциллограмма 01.01.2019 00:01:00.250"),
        QStringLiteral("27 событий (2 новых)"), QStringLiteral("26 событий (26 новых)"),
        QStringLiteral("Записаны 3 уставки, проверка не пройдена"), QStringLiteral("64 уставки")};
    for (int i = 0; i < items.size(); ++i) {
        const ArchiveItem& item = items.at(i);
        QCOMPARE(item.id, ids.at(ids.size() - 1 - i));
        QCOMPARE(item.kind, kinds.at(i));
        QCOMPARE(item.summary, summaries.at(i));
        QCOMPARE(item.relayName, feeder.name);
        QCOMPARE(item.connection, feeder.connection);
        QCOMPARE(item.address, feeder.address);
        QCOMPARE(item.time.timeSpec(), Qt::LocalTime);
        QVERIFY(item.time.toMSecsSinceEpoch() >= start && item.time.toMSecsSinceEpoch() <= end);
        QVERIFY(i == 0 || item.time <= items.at(i - 1).time);
    }
    const QVector<ArchiveRelay> relays = reader.relays();
    QCOMPARE(relays.size(), 2);
    QCOMPARE(relays.at(0).name, feeder.name);
    QCOMPARE(relays.at(0).last, items.first().time);
    QCOMPARE(relays.at(1).address, other.address);

    QCOMPARE(pairs(reader.settingsOf(ids.at(0))), pairs(image));
    QCOMPARE(pairs(reader.writeBefore(ids.at(1))), pairs(before));
    QCOMPARE(pairs(reader.settingsOf(ids.at(1))), pairs(after));
    bool verified = true;
    QString text;
    QVERIFY(reader.writeVerification(ids.at(1), &verified, &text));
    QVERIFY(!verified);
    QCOMPARE(text, verification);

    // Both readings list their 30 entries; the 28 they share are kept once.
    QCOMPARE(bytesOf(reader.journalOf(ids.at(2))), bytesOf(first));
    QCOMPARE(bytesOf(reader.journalOf(ids.at(3))), bytesOf(second));
    QCOMPARE(raw(location, {QStringLiteral("SELECT COUNT(*) FROM journal_entries")}).toInt(), 32);
    QBuffer csv;
    QBuffer expectedCsv;
    QVERIFY(csv.open(QIODevice::WriteOnly) && expectedCsv.open(QIODevice::WriteOnly));
    QVERIFY(ArchiveExport::writeJournalCsv(reader, ids.at(3), csv));
    QVERIFY(JournalCsv::write(expectedCsv, second.constData(), second.size(), 6));
    QCOMPARE(csv.data(), expectedCsv.data());

    QString baseName;
    QByteArray cfgOut;
    QByteArray datOut;
    QVERIFY(reader.recordOf(ids.at(4), &baseName, &cfgOut, &datOut));
    QCOMPARE(baseName, ComtradeWriter::baseName(header));
    QCOMPARE(cfgOut, cfg.data());
    QCOMPARE(datOut, dat.data());

    // The settings item as a settings file loads back as the same image.
    const QString settingsFile = files.filePath(QStringLiteral("settings%1.json").arg(fileCount));
    QVERIFY(ArchiveExport::saveSettingsFile(reader, ids.at(0), settingsFile));
    const QJsonDocument saved = ConfigFile::load(settingsFile);
    QCOMPARE(pairs(ConfigFile::registerValues(saved)), pairs(image));
    QCOMPARE(saved.object().value(QStringLiteral("address")).toInt(), feeder.address);
}

void TestArchive::newerSchemaIsRefusedUntouched_data()
{
    addDatabaseRows();
}

void TestArchive::newerSchemaIsRefusedUntouched()
{
    QString location;
    if (!newLocation(&location))
        QSKIP(qPrintable(postgresMissing));
    Archive archive;
    QVERIFY2(archive.open(location), qPrintable(archive.errorText()));
    QVERIFY(archive.storeSettings(feeder, settingsImage()) > 0);
    archive.close();
    const int newer = Archive::schemaVersion() + 1;
    raw(location, {QStringLiteral("UPDATE archive_schema SET version = %1").arg(newer)});

    QVERIFY(!archive.open(location));
    QVERIFY(!archive.isOpen());
    QVERIFY2(archive.errorText().contains(QStringLiteral("более новой версией программы")),
             qPrintable(archive.errorText()));
    QCOMPARE(raw(location, {QStringLiteral("SELECT version FROM archive_schema")}).toInt(), newer);
    QCOMPARE(raw(location, {QStringLiteral("SELECT COUNT(*) FROM items")}).toInt(), 1);
}

void TestArchive::failedStoreLeavesNothing_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("sabotage");
    // The last table a journal item fills refuses its rows: everything
    // written for the item before that has to go again.
    QTest::newRow("sqlite, failure within the item")
        << "sqlite"
        << QStringList{"CREATE TRIGGER refuse BEFORE INSERT ON journal_reading_entries BEGIN "
                       "SELECT RAISE(ABORT, 'disk full'); END"};
    QTest::newRow("postgresql, failure within the item")
        << "postgresql"
        << QStringList{"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'disk full'; END $$",
                       "CREATE TRIGGER refuse BEFORE INSERT ON journal_reading_entries FOR EACH "
                       "ROW EXECUTE FUNCTION refuse()"};
    QTest::newRow("sqlite, file that cannot be written") << "sqlite" << QStringList();
}

void TestArchive::failedStoreLeavesNothing()
{
    QFETCH(QStringList, sabotage);
    QString location;
    if (!newLocation(&location))
        QSKIP(qPrintable(postgresMissing));
    Archive archive;
    QVERIFY2(archive.open(location), qPrintable(archive.errorText()));
    QVERIFY(archive.storeSettings(feeder, settingsImage()) > 0);
    std::optional<OrdinaryUser> user;
    if (sabotage.isEmpty()) {
        archive.close();
        const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto exe = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        const auto write =
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QVERIFY(QFile::setPermissions(location, all));
        QVERIFY(QFile::setPermissions(files.path(), all | exe) &&
                QFile::setPermissions(QFileInfo(location).path(), all | exe | write));
        user.emplace();
        QVERIFY2(archive.open(location), qPrintable(archive.errorText()));
    } else {
        raw(location, sabotage);
    }

    const ArchiveRelayIdentity newRelay{QStringLiteral("ПС Новая / яч. 1"),
                                        QStringLiteral("10.0.5.20:4001"), 3};
    QCOMPARE(archive.storeJournal(newRelay, journal(), 4), -1);
    QCOMPARE(archive.storeJournal(feeder, journal(), 4), -1);
    QVERIFY2(archive.errorText().startsWith(QStringLiteral("Не удалось сохранить в архив: ")),
             qPrintable(archive.errorText()));

    user.reset();
    QCOMPARE(archive.relays().size(), 1);
    QCOMPARE(archive.items(feeder.name).size(), 1);
    QCOMPARE(raw(location, {QStringLiteral("SELECT COUNT(*) FROM journal_entries")}).toInt(), 0);
}

void TestArchive::unusableLocationsAreRefused_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file in the folder's place") << "blocker/archive.sqlite"
                                                  << "Архив недоступен: не удалось создать папку";
    QTest::newRow("not a database") << "garbage.sqlite"
                                    << "Архив недоступен: ";
    QTest::newRow("password in the address") << "postgresql://engineer:secret@localhost/archive"
                                             << "PGPASSWORD";
    QTest::newRow("no server") << "postgresql://postgres@localhost/archive?host=/nonexistent"
                               << "Архив недоступен: ";
}

void TestArchive::unusableLocationsAreRefused()
{
    QFETCH(QString, location);
    QFETCH(QString, message);
    const QByteArray garbage(4096, 'x');
    if (!location.startsWith(QLatin1String("postgresql"))) {
        QFile file(files.filePath(location.section(QLatin1Char('/'), 0, 0)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(garbage) == garbage.size());
        location = files.filePath(location);
    }
    Archive archive;
    QVERIFY(!archive.open(location));
    QVERIFY(!archive.isOpen());
    QVERIFY2(archive.errorText().contains(message), qPrintable(archive.errorText()));
    QVERIFY(!archive.errorText().contains(QStringLiteral("secret")));
    QCOMPARE(archive.storeSettings(feeder, settingsImage()), -1);
    if (location.endsWith(QLatin1String("garbage.sqlite"))) {
        QFile file(location);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }
}

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
