# Unity builds: each library and test folder is compiled in batches of files, each batch one
# translation unit (CMAKE_UNITY_BUILD in the top CMakeLists.txt). Two files of one target whose
# file-local names (anonymous namespace, static, a using-declaration or a macro) clash cannot
# share a batch, and since a new file moves every later file to another batch, all but one
# file of each clashing name are compiled on their own, wherever the batches fall. A new file
# that clashes ("redefinition of", "is ambiguous", or -Wshadow where one file's local variable
# takes another's file-local name) goes on these lists, or gives its helper a name of its own.
set(TARSIN_UNITY_SKIPPED_SOURCES
    src/app/ui/dashboard_screen.cpp
    src/database/migrations/perf_indexes.cpp
    src/database/migrations/schema_creation.cpp
    src/database/table_ops.cpp
    src/import/csv_import_format.cpp
    src/invoicing/invoices_dao_serials.cpp
    src/invoicing/pre_sale_doc_type.cpp
    src/invoicing/ui/documents_screen.cpp
    src/invoicing/ui/recurring_template_editor_screen.cpp
    src/items/ui/items_screen.cpp
    src/money/ui/cheque_register_screen.cpp
    src/money/ui/expense_editor_dialog.cpp
    src/money/ui/money_account_dialogs.cpp
    src/money/ui/payment_form.cpp
    src/money/ui/settle_advance_dialog.cpp
    src/parties/party_balances_dao.cpp
    src/parties/ui/parties_screen.cpp
    src/parties/ui/party_editor_dialog.cpp
    src/parties/ui/party_ledger_page.cpp
    src/passcode/ui/pin_dots.cpp
    src/platform/private_file.cpp
    src/platform/secure_store.cpp
    src/printing/invoice_style.cpp
    src/printing/ui/payment_reminder_sheet.cpp
    src/reports/expense_reports.cpp
    src/reports/gst_reports.cpp
    src/reports/gstr1_json.cpp
    src/reports/item_stock_reports.cpp
    src/reports/party_reports.cpp
    src/reports/profitability_reports.cpp
    src/reports/report_pdf.cpp
    src/reports/tally_xml.cpp
    src/reports/transaction_reports.cpp
    src/safety/auto_backup_settings.cpp
    src/safety/backup_reminders.cpp
    src/safety/backup_service.cpp
    src/safety/drive_backup_service.cpp
    src/safety/drive_backup_state.cpp
    src/safety/restore_candidate.cpp
    src/safety/ui/backup_restore_section.cpp
    src/safety/zip_archive.cpp
    src/settings/theme_mode.cpp
    src/settings/ui/settings_business_profile_section.cpp
    src/settings/ui/settings_print_options_section.cpp
    src/settings/ui/settings_upi_section.cpp
    src/shared/app_log.cpp
    src/shared/csv.cpp
    src/shared/financial_year.cpp
    src/shared/ist_date.cpp
    src/shared/money_format.cpp
    src/shared/random_source.cpp
    src/shared/ui/searchable_select_field.cpp
    src/sync/sync_controller.cpp
    src/sync/sync_core_library.cpp
    src/sync/sync_database.cpp
    src/sync/sync_device_remote.cpp
    src/sync/sync_engine.cpp
    src/sync/sync_local_writer.cpp
    src/sync/sync_mirror_session.cpp
    src/sync/sync_schema.cpp
    src/sync/sync_session.cpp
    src/sync/sync_upload_connector.cpp
    src/yearend/fy_closing_snapshot.cpp
    src/yearend/ui/fy_closure_detail_dialog.cpp
)

set(TARSIN_UNITY_SKIPPED_TESTS
    tests/app/provider_container_test.cpp
    tests/app_ui/day_picker_test.cpp
    tests/backup/backup_reminders_test.cpp
    tests/backup/drive_backup_test.cpp
    tests/backup_ui/backup_screens_test.cpp
    tests/database/schema_creation_test.cpp
    tests/database/schema_upgrade_test.cpp
    tests/invoicing/invoice_save_test.cpp
    tests/invoicing/invoice_serials_test.cpp
    tests/invoicing/pre_sale_documents_test.cpp
    tests/invoicing/purchase_edit_test.cpp
    tests/invoicing/stock_random_operations_test.cpp
    tests/invoicing_ui/bill_lists_test.cpp
    tests/invoicing_ui/documents_test.cpp
    tests/invoicing_ui/recurring_screens_test.cpp
    tests/items/serials_test.cpp
    tests/items_ui/import_screen_test.cpp
    tests/items_ui/item_screens_test.cpp
    tests/items_ui/named_lists_ui_test.cpp
    tests/items_ui/stock_ui_test.cpp
    tests/money/cheque_register_view_test.cpp
    tests/money/money_accounts_test.cpp
    tests/money_ui/cash_bank_screens_test.cpp
    tests/money_ui/cheque_register_screen_test.cpp
    tests/money_ui/expenses_screen_test.cpp
    tests/parties/party_ledger_data_test.cpp
    tests/parties/party_statement_test.cpp
    tests/printing/bill_pages_test.cpp
    tests/printing/invoice_pdf_test.cpp
    tests/printing/pdf_document_test.cpp
    tests/sync/sync_crash_test.cpp
    tests/sync/sync_engine_test.cpp
    tests/sync/sync_schema_test.cpp
    tests/sync_account/sync_resume_test.cpp
)

# Source file properties belong to the folder that defines the target, hence the DIRECTORY.
function(tarsin_skip_unity_batches)
    set_source_files_properties(${TARSIN_UNITY_SKIPPED_SOURCES} DIRECTORY ${PROJECT_SOURCE_DIR}/src
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    if(NOT TARSIN_BUILD_TESTS)
        return()
    endif()
    foreach(file IN LISTS TARSIN_UNITY_SKIPPED_TESTS)
        get_filename_component(folder ${file} DIRECTORY)
        if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            set_source_files_properties(${file} DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
