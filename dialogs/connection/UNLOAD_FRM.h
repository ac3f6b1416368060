#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class UNLOAD_FRM final : public Form {
public:
    explicit UNLOAD_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
