/*
 * Starts the LDAP fixture script with the chosen refusal options, points LDAPURI at it for as long
 * as the object lives, and changes its tree through the OpenLDAP command-line tools, bound as the
 * administrator.
 */
#include "tests/support/directoryserver.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace rltest {
namespace {

const QString kAdmin = QStringLiteral("cn=admin,dc=runline,dc=test");
const QString kPassword = QStringLiteral("secret");

// Runs one of the LDAP tools as the directory's administrator; the test fails when it does.
void runTool(const QString& tool, const QStringList& arguments, const QByteArray& input, const QString& uri) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The -x, -H, -D and -w flags make a simple bind at the given address as kAdmin. Standard
    // error is merged into the output, so a failing tool's complaint ends up in the failure
    // message.
    process.start(tool, QStringList{QStringLiteral("-x"), QStringLiteral("-H"), uri, QStringLiteral("-D"), kAdmin,
                                    QStringLiteral("-w"), kPassword} + arguments);
    ASSERT_TRUE(process.waitForStarted(10000)) << tool.toStdString();
    process.write(input);
    // Closing the input lets ldapadd read the LDIF to its end. ldapdelete gets empty input and
    // does not wait.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAll().toStdString();
}

} // namespace

DirectoryServer::DirectoryServer() : DirectoryServer(Options{}) {}

DirectoryServer::DirectoryServer(const Options& options) {
    QStringList arguments;
    if (options.denyAnonymous)
        arguments << QStringLiteral("--deny-anonymous");
    if (options.refuseLikeActiveDirectory)
        arguments << QStringLiteral("--refuse-like-active-directory");
    process_ = std::make_unique<FixtureProcess>(QStringLiteral("ldap_server.py"), arguments);
    port_ = process_->port();
    // hadUri_ tells an unset LDAPURI apart from one set to an empty value, so the destructor can
    // put back exactly what was there.
    hadUri_ = qEnvironmentVariableIsSet("LDAPURI");
    oldUri_ = qgetenv("LDAPURI");
    qputenv("LDAPURI", uri().toUtf8());
}

DirectoryServer::~DirectoryServer() {
    // The server is stopped before LDAPURI is restored. After stop() has run, this reset does
    // nothing.
    process_.reset();
    if (hadUri_)
        qputenv("LDAPURI", oldUri_);
    else
        qunsetenv("LDAPURI");
}

QString DirectoryServer::uri() const {
    return QStringLiteral("ldap://127.0.0.1:") + QString::number(port_);
}

void DirectoryServer::remove(const QString& distinguishedName) {
    runTool(QStringLiteral("ldapdelete"), {QStringLiteral("-r"), distinguishedName}, {}, uri());
}

void DirectoryServer::add(const QString& ldif) {
    runTool(QStringLiteral("ldapadd"), {}, ldif.toUtf8(), uri());
}

void DirectoryServer::stop() {
    process_.reset();
}

} // namespace rltest
