#include "solar/BomFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString kCouldNotGet =
    QStringLiteral("Could not get data, ensure you are connected to the internet and try again");

} // namespace

TBomFetch::TBomFetch(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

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
    m_result = SolarExposure::BomPageResult{};
    m_body.clear();
    m_tooLarge = false;
    m_aborted = false;
    m_address = address.trimmed();
    QUrl url;
    const TResult check = CheckAddress(address, &url);
    if (check.failed()) {
        m_result.result = check;
        return false;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setTransferTimeout(m_timeoutMs);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TBomFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TBomFetch::onFinished);
    return true;
}

void TBomFetch::abort() {
    if (!m_reply)
        return;
    m_aborted = true;
    m_reply->abort(); // finished follows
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

void TBomFetch::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_tooLarge) {
        fail(QStringLiteral("The answer was larger than %1 MB: it is not a page of the bureau.")
                 .arg(kMaxPageBytes / (1024 * 1024)));
    } else if (m_aborted) {
        fail(QStringLiteral("The request was cancelled."));
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // The transfer timeout ends a request this way.
        fail(QStringLiteral("%1 did not answer within %2 seconds.")
                 .arg(reply->url().host())
                 .arg(m_timeoutMs / 1000.0, 0, 'g', 3));
    } else if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fail(status > 0 ? QStringLiteral("The site answered %1 %2.")
                              .arg(status)
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                        : reply->errorString());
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
    if (!fetch.start(address))
        return fetch.result();
    QEventLoop loop;
    QObject::connect(&fetch, &TBomFetch::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return fetch.result();
}
