/*
 * Thin wrappers over the keychain and the site-name lookup. allAccounts asks for every service's
 * internet passwords by passing an empty service name to accountsForService.
 */
#include "WorkerExtras.h"

#include "common/Names.h"
#include "common/SiteNames.h"

std::optional<QList<QVariantMap>> WorkerExtras::allAccounts(KeychainError* error)
{
    return accountsForService(QString(), error);
}

std::optional<QList<QVariantMap>> WorkerExtras::accountsForService(const QString& service,
                                                                   KeychainError* error)
{
    const Query query = queryForService(service, QString());
    const Keychain::InternetPasswords found = Keychain::copyInternetPasswords(query.service, query.account);
    // Any other status gives nullopt; the error, carrying the suite name and the status code, is
    // written only when a pointer was given.
    if (found.status == Keychain::Status::success)
        return found.items;
    if (error)
        *error = KeychainError{QString(Names::suiteName), int(found.status)};
    return std::nullopt;
}

WorkerExtras::Query WorkerExtras::queryForService(const QString& service, const QString& account)
{
    return Query{service, account};
}

std::optional<QString> WorkerExtras::siteWithDomainName(const QString& domainName)
{
    return SiteNames::siteWithDomainName(domainName);
}
