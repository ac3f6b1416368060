#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class UNLOAD_FRM;
}

// Closes a connection that the library holds, chosen by its connection number.
class UNLOAD_FRM final : public Form {
public:
    explicit UNLOAD_FRM(Services services);
    ~UNLOAD_FRM() override;

private:
    void buildWindow(QDialog &window) override;
    void unload();

    std::unique_ptr<Ui::UNLOAD_FRM> ui;
};
