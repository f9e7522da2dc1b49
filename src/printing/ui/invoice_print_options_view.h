#pragma once

#include "database/tables/party_tables.h"
#include "printing/invoice_preview_state.h"

#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QWidget;

namespace tarsin {

// One print option as a drop-down list showing its effective value: its label, the list,
// and whether it applies to the effective page format.
struct PrintOptionControl
{
    QString label;
    QComboBox *box;
};

// The Theme and Accent lists (full-page formats only), Page format and Copies, in that
// order, over the preview state; each pick updates the state and calls `picked`.
std::vector<PrintOptionControl> makePrintOptionControls(InvoicePreviewState &state,
                                                        const CompanyProfileData &company,
                                                        std::function<void()> picked,
                                                        QWidget *parent);

} // namespace tarsin
