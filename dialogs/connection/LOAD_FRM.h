#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class LOAD_FRM final : public Form {
public:
    explicit LOAD_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
