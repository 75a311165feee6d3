#pragma once

#include <QSet>
#include <QString>

// Keeps a walk's list free of repeats: a value is taken the first time it comes
// and skipped when it equals one taken before. Whole values only, compared code
// unit for code unit: 兰科 is still taken after 木兰科.
class DistinctValues final
{
public:
    bool take(const QString& value)
    {
        const qsizetype before = m_taken.size();
        m_taken.insert(value);
        return m_taken.size() != before;
    }
    qsizetype size() const { return m_taken.size(); }

private:
    QSet<QString> m_taken;
};
