#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class DIAG_BUF_FRM final : public Form {
public:
    explicit DIAG_BUF_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
