#pragma once

#include "ConnectionRecord.h"
#include "Form.h"

namespace Ui {
class LOAD_FRM;
}

// Opens a connection to a controller under a connection number, from its station address,
// slot and rack.
class LOAD_FRM final : public DesignedForm<Ui::LOAD_FRM> {
public:
    explicit LOAD_FRM(Services services);
    // Where the generated controls are complete.
    ~LOAD_FRM() override;

    // The record as the last press sent it (and as the two bound boxes keep it since).
    const k4::ConnectionRecord &record() const;

private:
    void buildWindow(QDialog &window) override;
    void openConnection();

    // Lives as long as the dialog, not its window: the bound boxes write into it.
    k4::ConnectionRecord connectionRecord;
};
