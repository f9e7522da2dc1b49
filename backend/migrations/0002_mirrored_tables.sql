-- The fifteen tables the devices mirror, with the columns of the devices' sync database under
-- the same names. `uuid` holds the sync row id and keys the devices' upserts; `org_id` ties
-- each row to its shop. Text stays text, integers are 64-bit (paise, thousandths, milliseconds).

create table public.company_profile (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    name text,
    gstin text,
    gst_enabled bigint,
    state_code text,
    address text,
    phone text,
    email text,
    logo_path text,
    fy_start_month bigint,
    invoice_prefix text,
    current_fy text,
    last_invoice_number bigint,
    credit_note_prefix text,
    credit_note_fy text,
    last_credit_note_number bigint,
    invoice_print_format text,
    device_series text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index company_profile_org_id on public.company_profile (org_id);

create table public.parties (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    type text,
    name text,
    gstin text,
    state_code text,
    phone text,
    email text,
    billing_address text,
    shipping_address text,
    opening_balance_paise bigint,
    balance_type text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index parties_org_id on public.parties (org_id);

create table public.items (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    name text,
    hsn_code text,
    unit text,
    secondary_unit text,
    conversion_factor_milli bigint,
    tax_rate_bps bigint,
    price_is_inclusive bigint,
    sale_price_paise bigint,
    purchase_price_paise bigint,
    opening_stock_milli bigint,
    current_stock_milli bigint,
    low_stock_threshold_milli bigint,
    is_service bigint,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index items_org_id on public.items (org_id);

create table public.invoices (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    invoice_type text,
    invoice_number text,
    party_uuid text,
    invoice_date_ms bigint,
    due_date_ms bigint,
    place_of_supply_state_code text,
    is_interstate bigint,
    subtotal_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    discount_paise bigint,
    round_off_paise bigint,
    total_paise bigint,
    paid_paise bigint,
    status text,
    notes text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index invoices_org_id on public.invoices (org_id);

create table public.invoice_lines (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    invoice_uuid text,
    item_uuid text,
    description text,
    hsn_code text,
    quantity_milli bigint,
    unit text,
    base_quantity_milli bigint,
    rate_paise bigint,
    discount_paise bigint,
    tax_rate_bps bigint,
    price_is_inclusive bigint,
    taxable_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    line_total_paise bigint,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index invoice_lines_org_id on public.invoice_lines (org_id);

create table public.business_payments (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    invoice_uuid text,
    party_uuid text,
    direction text,
    amount_paise bigint,
    payment_date_ms bigint,
    method text,
    reference text,
    notes text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index business_payments_org_id on public.business_payments (org_id);

create table public.stock_movements (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    item_uuid text,
    base_quantity_milli bigint,
    movement_type text,
    source_invoice_uuid text,
    reason text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index stock_movements_org_id on public.stock_movements (org_id);

create table public.expense_categories (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    kind text,
    name text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index expense_categories_org_id on public.expense_categories (org_id);

create table public.expenses (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    kind text,
    category_uuid text,
    expense_date_ms bigint,
    amount_paise bigint,
    itc_claimed bigint,
    gst_rate_bps bigint,
    gst_paise bigint,
    vendor_gstin text,
    bill_number text,
    payment_method text,
    notes text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index expenses_org_id on public.expenses (org_id);

create table public.documents (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    doc_type text,
    doc_number text,
    party_uuid text,
    doc_date_ms bigint,
    valid_until_date_ms bigint,
    place_of_supply_state_code text,
    is_interstate bigint,
    status text,
    subtotal_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    cess_paise bigint,
    discount_paise bigint,
    round_off_paise bigint,
    total_paise bigint,
    notes text,
    vehicle_number text,
    transport_note text,
    due_date_ms bigint,
    advance_paise bigint,
    converted_invoice_uuid text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index documents_org_id on public.documents (org_id);

create table public.document_lines (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    document_uuid text,
    item_uuid text,
    description text,
    hsn_code text,
    quantity_milli bigint,
    unit text,
    base_quantity_milli bigint,
    rate_paise bigint,
    discount_paise bigint,
    tax_rate_bps bigint,
    cess_rate_bps bigint,
    price_is_inclusive bigint,
    taxable_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    cess_paise bigint,
    line_total_paise bigint,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index document_lines_org_id on public.document_lines (org_id);

create table public.document_charges (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    document_uuid text,
    label text,
    amount_paise bigint,
    tax_rate_bps bigint,
    price_is_inclusive bigint,
    taxable_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    sort_order bigint,
    sac_code text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index document_charges_org_id on public.document_charges (org_id);

create table public.document_links (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    source_document_uuid text,
    invoice_uuid text,
    link_type text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index document_links_org_id on public.document_links (org_id);

create table public.fy_closures (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    fy_label text,
    status text,
    closed_at bigint,
    reopened_at bigint,
    closed_by text,
    snapshot_json text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index fy_closures_org_id on public.fy_closures (org_id);

create table public.invoice_charges (
    uuid text primary key check (uuid <> ''),
    org_id uuid not null references public.orgs (id) on delete cascade,
    invoice_uuid text,
    label text,
    amount_paise bigint,
    tax_rate_bps bigint,
    price_is_inclusive bigint,
    taxable_paise bigint,
    cgst_paise bigint,
    sgst_paise bigint,
    igst_paise bigint,
    sort_order bigint,
    sac_code text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint
);
create index invoice_charges_org_id on public.invoice_charges (org_id);

