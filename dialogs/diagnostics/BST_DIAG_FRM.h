#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class BST_DIAG_FRM final : public Form {
public:
    explicit BST_DIAG_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
