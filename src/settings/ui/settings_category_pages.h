#pragma once

#include <QString>

class QWidget;

namespace tarsin {

class ProviderContainer;

// The page of a settings category: its sections one under the other, 16 apart. Sections of
// features that are not part of this program yet are simply absent.
QWidget *buildSettingsCategoryPage(const QString &key, ProviderContainer &container,
                                   QWidget *parent);

} // namespace tarsin
