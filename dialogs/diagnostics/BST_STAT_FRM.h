#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class BST_STAT_FRM final : public Form {
public:
    explicit BST_STAT_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
