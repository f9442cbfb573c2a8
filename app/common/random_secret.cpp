/*
 * Draws a random alphanumeric string; a length of zero or less gives an empty one.
 */
#include "app/common/random_secret.h"

#include <QRandomGenerator>

QString generateRandomSecret(int length)
{
    // 26 + 26 + 10 = 62 characters; the closing zero lies outside the bound.
    static constexpr char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString secret;
    secret.reserve(qMax(length, 0));
    QRandomGenerator *source = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        secret.append(QChar(alphabet[source->bounded(62)]));
    return secret;
}
