#include "QuorvaneSql.hpp"

#include <stdexcept>

namespace quorvane {

namespace {

struct TTextoSql {
  const char* TSql;
  const char* SQLite;  // nullptr: the T-SQL text serves both
};

const TTextoSql& Texto(TComandoSql c) {
  static const TTextoSql kLerParametro{
      "SELECT ISNULL(VLR_CARACTER, ?) AS VLR_CARACTER FROM PARAMETRO WHERE ID_PARAMETRO = ?",
      "SELECT IFNULL(VLR_CARACTER, ?) AS VLR_CARACTER FROM PARAMETRO WHERE ID_PARAMETRO = ?"};
  static const TTextoSql kLerFilial{
      "SELECT F.CODIGO_REGIME_TRIBUTARIO, F.NOME, F.CERTIFICADO_NFSE, F.AMBIENTE_NFSE, F.CNPJ, "
      "F.INSC_MUNICIPAL, L.COD_IBGE_CIDADE AS MUNICIPIO_IBGE, F.NFSE_CERTIFICADO_SENHA, "
      "F.NFSE_CERTIFICADO_SERIE, ISNULL(LE.SIGLA, 'MT') AS UF, F.NFSE_CHAVE_ACESSO, "
      "F.NFSE_UNIDADE_GESTORA, F.NFSE_CODIGO_CNAE, F.NFSE_LISTA_SERVICO_NFSE, L.NOME AS CIDADE, "
      "F.NFSE_PORTAL_USUARIO, F.NFSE_PORTAL_SENHA "
      "FROM FILIAL F "
      "INNER JOIN LOCALIDADE L ON L.COD_LOCALIDADE = F.COD_LOCALIDADE "
      "INNER JOIN LOCALIDADE LE ON LE.COD_LOCALIDADE = L.COD_LOCALIDADE_PAI "
      "WHERE F.COD_FILIAL = ?",
      "SELECT F.CODIGO_REGIME_TRIBUTARIO, F.NOME, F.CERTIFICADO_NFSE, F.AMBIENTE_NFSE, F.CNPJ, "
      "F.INSC_MUNICIPAL, L.COD_IBGE_CIDADE AS MUNICIPIO_IBGE, F.NFSE_CERTIFICADO_SENHA, "
      "F.NFSE_CERTIFICADO_SERIE, IFNULL(LE.SIGLA, 'MT') AS UF, F.NFSE_CHAVE_ACESSO, "
      "F.NFSE_UNIDADE_GESTORA, F.NFSE_CODIGO_CNAE, F.NFSE_LISTA_SERVICO_NFSE, L.NOME AS CIDADE, "
      "F.NFSE_PORTAL_USUARIO, F.NFSE_PORTAL_SENHA "
      "FROM FILIAL F "
      "INNER JOIN LOCALIDADE L ON L.COD_LOCALIDADE = F.COD_LOCALIDADE "
      "INNER JOIN LOCALIDADE LE ON LE.COD_LOCALIDADE = L.COD_LOCALIDADE_PAI "
      "WHERE F.COD_FILIAL = ?"};
  switch (c) {
    case TComandoSql::LerParametro: return kLerParametro;
    case TComandoSql::LerFilial: return kLerFilial;
  }
  throw std::logic_error("comando SQL desconhecido");
}

}  // namespace

std::string ComandoSql(TComandoSql AComando, vexa::platform::TVexaDbDialect ADialeto) {
  const TTextoSql& t = Texto(AComando);
  if (ADialeto == vexa::platform::TVexaDbDialect::SQLite && t.SQLite) return t.SQLite;
  return t.TSql;
}

}  // namespace quorvane
