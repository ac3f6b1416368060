#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class SETBIT_FRM final : public Form {
public:
    explicit SETBIT_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
