#include "solar/BomFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString kCouldNotGet =
    QStringLiteral("Could not get data, ensure you are connected to the internet and try again");

} // namespace

TBomFetch::TBomFetch(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &TBomFetch::onDeadline);
}

TBomFetch::~TBomFetch() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

TResult TBomFetch::CheckAddress(const QString& address, QUrl* url) {
    const QUrl u(address.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        u.host().isEmpty())
        return TResult::Error(
            QStringLiteral("\"%1\" is not the address of a web page: only addresses that begin with "
                           "http:// or https:// are fetched.")
                .arg(address.trimmed().left(200)),
            SolarExposure::kCaption);
    if (url)
        *url = u;
    return TResult::Done();
}

bool TBomFetch::start(const QString& address) {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_deadline.stop();
    m_result = SolarExposure::BomPageResult{};
    m_body.clear();
    m_tooLarge = false;
    m_aborted = false;
    m_late = false;
    m_address = address.trimmed();
    QUrl url;
    const TResult check = CheckAddress(address, &url);
    if (check.failed()) {
        m_result.result = check;
        return false;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TBomFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TBomFetch::onFinished);
    // One deadline for the whole fetch: a server that keeps sending a byte now and then does not
    // keep it going.
    m_deadline.start(m_timeoutMs);
    return true;
}

SolarExposure::BomPageResult TBomFetch::fetch(const QString& address) {
    if (!start(address))
        return result();
    QEventLoop loop;
    connect(this, &TBomFetch::finished, &loop, &QEventLoop::quit);
    if (isRunning())
        loop.exec();
    return result();
}

void TBomFetch::abort() {
    if (!m_reply)
        return;
    m_aborted = true;
    m_reply->abort(); // finished follows
}

void TBomFetch::onDeadline() {
    if (!m_reply)
        return;
    m_late = true;
    m_reply->abort();
}

void TBomFetch::onReadyRead() {
    if (!m_reply)
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > kMaxPageBytes) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

void TBomFetch::fail(const QString& detail) {
    m_result = SolarExposure::BomPageResult{};
    m_result.result =
        TResult::Error(kCouldNotGet + QStringLiteral("\r\n\r\n") + detail, SolarExposure::kCaption);
}

QString TBomFetch::failureText(QNetworkReply* reply) const {
    const QString seconds = QString::number(m_timeoutMs / 1000.0, 'g', 3);
    if (m_tooLarge)
        return QStringLiteral("The answer was larger than %1 MB: it is not a page of the bureau.")
            .arg(kMaxPageBytes / (1024 * 1024));
    if (m_late && m_body.isEmpty())
        return QStringLiteral("%1 did not answer within %2 seconds.").arg(reply->url().host(), seconds);
    if (m_late)
        return QStringLiteral("%1 did not send the whole page within %2 seconds (%3 bytes came).")
            .arg(reply->url().host(), seconds)
            .arg(m_body.size());
    if (m_aborted)
        return QStringLiteral("The request was cancelled.");
    // The site's answer when it refused the page; otherwise what went wrong on the way (a
    // connection, or an answer that could not be decompressed, with a status of 200).
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return QStringLiteral("The site answered %1 %2.")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return reply->errorString();
}

void TBomFetch::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    m_deadline.stop();
    reply->deleteLater();
    if (m_tooLarge || m_late || m_aborted || reply->error() != QNetworkReply::NoError) {
        fail(failureText(reply));
    } else {
        m_body += reply->readAll();
        m_result = SolarExposure::ParseBomPage(m_body, m_address);
    }
    m_body.clear();
    emit finished();
}

SolarExposure::BomPageResult FetchBomPage(const QString& address, int timeoutMs) {
    TBomFetch fetch;
    fetch.setTimeout(timeoutMs);
    return fetch.fetch(address);
}
