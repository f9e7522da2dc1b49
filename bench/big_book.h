#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tarsin::bench {

// A shop's book of many bills written through the program's own store: sales invoices (a
// third paid in cash), every tenth a credit note, every twentieth a purchase bill, over 500
// parties and two years. It is built once into the build folder's cache and each run works on
// a fresh copy, so the benchmarks never change the cached book.
class BigBook final
{
public:
    explicit BigBook(int bills);

    // The application folder of the copy, holding "tarsin.sqlite".
    QString folder() const { return m_dir.path(); }
    QString databasePath() const;
    int bills() const { return m_bills; }

private:
    QTemporaryDir m_dir;
    int m_bills;
};

} // namespace tarsin::bench
