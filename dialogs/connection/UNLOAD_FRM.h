#pragma once

#include "Form.h"

namespace Ui {
class UNLOAD_FRM;
}

// Closes a connection that the library holds, chosen by its connection number.
class UNLOAD_FRM final : public DesignedForm<Ui::UNLOAD_FRM> {
public:
    explicit UNLOAD_FRM(Services services);
    // Where the generated controls are complete.
    ~UNLOAD_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void unload();
};
