/*
 * Runs a cupsd of the test's own as a child process, with all its state in a temporary folder. Its
 * only listener is a Unix socket in that folder. start checks the tools, writes the two cupsd
 * configuration files and a cups-pdf instance file, launches cupsd, waits for its socket and adds
 * the queue with lpadmin. jobAttribute asks that server over the socket through libcups. The
 * destructor stops cupsd and removes the instance file, which lies outside the temporary folder.
 * Off Unix, the functions only report failure.
 */
#include "support/private_cups_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The queue's driver, passed to lpadmin with -P; start checks that it and the backend exist.
const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
// cups-pdf reads an instance's configuration (cups-pdf:/<instance>) from here alone.
const QString cupsPdfConfigFolder = QStringLiteral("/etc/cups");

// Succeeds when the file opens and the write does not return -1; empty text counts as written.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Runs a CUPS tool to its end within the time, with its output as the reason on failure.
bool runTool(const QString& program, const QStringList& arguments, QString* reason) {
    // Merged channels put error messages into the single readAll used for the reason.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // A timeout, a crash or a nonzero exit all fail. The tool is killed and waited for so that it
    // never outlives the call and its output is complete.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished(2000);
        *reason = program + QStringLiteral(" failed: ") +
                  QString::fromLocal8Bit(tool.readAll()).trimmed();
        return false;
    }
    return true;
}

}  // namespace

// cupsd is asked to stop first and killed only after 5 s. The instance file is removed even when
// start failed after naming it; removing a file that was never written does nothing.
PrivateCupsServer::~PrivateCupsServer() {
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }
    if (!instanceConfig_.isEmpty()) {
        QFile::remove(instanceConfig_);
    }
}

// This is the only address in cupsd.conf's Listen line, so clients reach this server by this path.
QString PrivateCupsServer::socketPath() const {
    return folder_.filePath(QStringLiteral("cups.sock"));
}

QString PrivateCupsServer::outputFolder() const {
    return folder_.filePath(QStringLiteral("pdf"));
}

#if !defined(Q_OS_UNIX)

// Stubs off Unix: there is never a job and start always fails with a reason.
std::optional<QString> PrivateCupsServer::jobAttribute(const QString&, const QByteArray&) const {
    return std::nullopt;
}

bool PrivateCupsServer::start(QString* reason) {
    *reason = QStringLiteral("CUPS runs on Unix only");
    return false;
}

#else

std::optional<QString> PrivateCupsServer::jobAttribute(const QString& title,
                                                       const QByteArray& attribute) const {
    // A host that is a file path makes libcups connect to a local socket, so the port is 0. The
    // connection blocks, with a 5 s limit.
    const QByteArray socket = QFile::encodeName(socketPath());
    http_t* http = httpConnect2(socket.constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                5000, nullptr);
    if (http == nullptr) {
        return std::nullopt;
    }
    const QByteArray name = queue.toUtf8();
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL with myjobs 0 also lists completed jobs of every user, since a printed
    // job is usually finished by the time it is queried.
    const int count = cupsGetJobs2(http, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    int jobId = 0;
    for (int i = 0; i < count; ++i) {
        // Job ids grow, so the highest matching id is the latest job: of jobs 3 and 7 titled
        // "labels", 7 is chosen.
        if (QString::fromUtf8(jobs[i].title) == title && jobs[i].id > jobId) {
            jobId = jobs[i].id;
        }
    }
    cupsFreeJobs(count, jobs);
    std::optional<QString> value;
    if (jobId > 0) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray printerUri = "ipp://localhost/printers/" + name;
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printerUri.constData());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        // cupsDoRequest frees the request. A missing response gives a null attribute, so the value
        // stays empty.
        ipp_t* response = cupsDoRequest(http, request, "/");
        if (ipp_attribute_t* found =
                ippFindAttribute(response, attribute.constData(), IPP_TAG_ZERO)) {
            // Longer text is cut to 1023 bytes.
            char text[1024];
            ippAttributeString(found, text, sizeof text);
            value = QString::fromUtf8(text);
        }
        ippDelete(response);
    }
    httpClose(http);
    return value;
}

bool PrivateCupsServer::start(QString* reason) {
    // /usr/sbin is searched as well, because it is often missing from PATH.
    const QString cupsd =
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    const QString lpadmin =
        QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
    if (cupsd.isEmpty() || lpadmin.isEmpty()) {
        *reason = QStringLiteral("CUPS is not installed (cupsd, lpadmin)");
        return false;
    }
    if (!QFileInfo::exists(ppd) || !QFileInfo::exists(backend)) {
        *reason = QStringLiteral("cups-pdf is not installed");
        return false;
    }
    // cupsd runs a backend as root only when it runs as root itself; cups-pdf needs root.
    if (geteuid() != 0) {
        *reason = QStringLiteral("cups-pdf runs only under a cupsd started as root");
        return false;
    }
    if (!folder_.isValid()) {
        *reason = QStringLiteral("no private folder");
        return false;
    }
    const QDir root(folder_.path());
    // These folders match those named in cups-files.conf and the instance file; mkpath succeeds on
    // folders that already exist.
    for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log", "pdf"}) {
        root.mkpath(QString::fromLatin1(sub));
    }
    // The filters run as the unprivileged lp user: they must reach the folders.
    QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
    // tmp is world-writable with the sticky bit, like /tmp, so the lp user's filters can write
    // there. spool can be traversed but not listed by others.
    chmod(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), 01777);
    chmod(QFile::encodeName(root.filePath(QStringLiteral("spool"))).constData(), 0711);
    const QString path = folder_.path();
    // cupsd.conf allows every request with no authentication, so the test can add a queue and
    // query jobs. cups-files.conf puts all server state and logs in the private folder, while
    // programs and data come from the system. Both files are written before either result is
    // checked.
    const bool written =
        writeText(root.filePath(QStringLiteral("conf/cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                 "DefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "    Allow all\n  </Limit>\n</Policy>\n")
                      .arg(socketPath())) &&
        writeText(root.filePath(QStringLiteral("conf/cups-files.conf")),
                  QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                 "CacheDir %1/cache\nStateDir %1/state\nServerBin /usr/lib/cups\n"
                                 "DataDir /usr/share/cups\nAccessLog %1/log/access_log\n"
                                 "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                 "Sandboxing Relaxed\n")
                      .arg(path));
    // An instance named after the private folder, so that two runs at once never share one;
    // each writes its jobs, spool and log into its own folder.
    const QString instance = QStringLiteral("orvane-") + QFileInfo(path).fileName();
    // Example: a private folder named x gives the instance orvane-x and the file
    // /etc/cups/cups-pdf-orvane-x.conf.
    instanceConfig_ = QStringLiteral("%1/cups-pdf-%2.conf").arg(cupsPdfConfigFolder, instance);
    const bool instanceWritten = writeText(
        instanceConfig_,
        QStringLiteral("Out %1/pdf\nAnonDirName %1/pdf\nSpool %1/pdf-spool\nGSTmp %1/tmp\n"
                       "Log %1/log\n")
            .arg(path));
    // The file name is already stored, so a partly written instance file is still removed by the
    // destructor.
    if (!written || !instanceWritten) {
        *reason = QStringLiteral("the configuration could not be written");
        return false;
    }
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so it remains this QProcess's child and the destructor can
    // stop it.
    cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                         root.filePath(QStringLiteral("conf/cupsd.conf")), QStringLiteral("-s"),
                         root.filePath(QStringLiteral("conf/cups-files.conf"))});
    if (!cupsd_.waitForStarted(5000)) {
        *reason = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return false;
    }
    // The wait also ends when cupsd exits; the second state check tells that exit apart from a
    // socket that appeared.
    if (!QTest::qWaitFor(
            [&] {
                return QFileInfo::exists(socketPath()) || cupsd_.state() == QProcess::NotRunning;
            },
            10000) ||
        cupsd_.state() == QProcess::NotRunning) {
        *reason = QStringLiteral("cupsd did not come up: ") +
                  QString::fromLocal8Bit(cupsd_.readAll()).trimmed();
        return false;
    }
    // -E enables the queue and lets it accept jobs. The device URI cups-pdf:/<instance> makes the
    // backend read the instance file written above, so PDFs go to outputFolder.
    return runTool(
        lpadmin,
        {QStringLiteral("-h"), socketPath(), QStringLiteral("-p"), queue, QStringLiteral("-E"),
         QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + instance, QStringLiteral("-P"), ppd},
        reason);
}

#endif
