-- The sync service replicates these tables from the write-ahead log and streams their rows by
-- the rules in sync-rules.yaml.
create publication powersync for table
    public.orgs, public.org_members, public.devices, public.company_profile, public.parties,
    public.items, public.invoices, public.invoice_lines, public.business_payments,
    public.stock_movements, public.expense_categories, public.expenses, public.documents,
    public.document_lines, public.document_charges, public.document_links, public.fy_closures,
    public.invoice_charges;
