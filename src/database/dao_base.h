#pragma once

#include "database/connection.h"

namespace tarsin {

// Base of every data-access object: a cheap object over the worker's one connection, with
// synchronous methods, so one transaction can call several of them. Build it inside a
// db.run / db.transaction function and never keep it past that call.
class DaoBase
{
public:
    explicit DaoBase(Connection &connection)
        : m_connection(connection)
    {
    }

protected:
    Connection &connection() const { return m_connection; }

private:
    Connection &m_connection;
};

} // namespace tarsin
