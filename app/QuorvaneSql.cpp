/*
 * Builds the SQL text of the note's life cycle in the form the connection's dialect takes, and
 * leaves the running of it to the caller. Fixed queries come from a table of paired texts, while
 * the rest are assembled from fragments, so the options and the professional flag change both the
 * columns and the "?" list, and values must be bound in the order the text shows them. Writes that
 * could race with another run carry their conditions in the WHERE clause, so a run that comes too
 * late changes no row instead of overwriting. Two helpers work on values instead: one reads a text
 * column and refuses NUL characters, the other turns a date into a parameter.
 */
#include "QuorvaneSql.hpp"

#include <stdexcept>

#include "VexaBase.hpp"
#include "VexaUtil.DateTime.hpp"

namespace quorvane {

namespace {

// Both texts of a pair must take the same parameters in the same order and return the same column
// names, since the caller binds and reads without knowing which one was chosen.
struct TTextoSql {
  const char* TSql;
  const char* SQLite;  // nullptr: the T-SQL text serves both
};

// The texts are function-local statics, so the reference returned stays valid after the call.
const TTextoSql& Texto(TComandoSql c) {
  // The first parameter is the fallback and the second the parameter's ID. The fallback replaces a
  // NULL value only: an ID without a row in PARAMETRO returns no row at all.
  static const TTextoSql kLerParametro{
      "SELECT ISNULL(VLR_CARACTER, ?) AS VLR_CARACTER FROM PARAMETRO WHERE ID_PARAMETRO = ?",
      "SELECT IFNULL(VLR_CARACTER, ?) AS VLR_CARACTER FROM PARAMETRO WHERE ID_PARAMETRO = ?"};
  // LOCALIDADE is joined twice: L is the branch's city, and LE the parent of that city, whose
  // SIGLA is the UF. Both joins are inner, so a branch whose city or parent is missing returns no
  // row; 'MT' serves only when the parent exists with a NULL SIGLA.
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
  // No joins here: a row from this query and none from kLerFilial means that the branch exists but
  // its locality, or the parent of it, does not.
  static const TTextoSql kFilialCadastrada{"SELECT COD_FILIAL FROM FILIAL WHERE COD_FILIAL = ?", nullptr};
  // The service items (TIPO S or T) of the comandas closed under one COD_COMANDA_FECH. Items
  // covered by a package of the comanda's own person are left out by the NOT EXISTS. Instructions
  // are appended in parentheses, "Corte" with "Tesoura" giving "Corte (Tesoura)", unless TIPO_NFSE
  // is ISSDSF. The join to PESSOA returns no column but drops comandas without a person. SQLite
  // has no DBO.FN_GET_PARAMETRO, so its text reads PARAMETRO directly.
  static const TTextoSql kItensComandaAgili{
      "SELECT C.COD_COMANDA, CI.COD_ITEM, P.COD_PRODSERV, "
      "CASE WHEN DBO.FN_GET_PARAMETRO('TIPO_NFSE','C') = 'ISSDSF' THEN P.DESCRICAO "
      "WHEN ISNULL(P.INSTRUCOES, '') <> '' THEN P.DESCRICAO + ' (' + P.INSTRUCOES + ')' "
      "ELSE P.DESCRICAO END AS DESCRICAO, "
      "P.INSTRUCOES, CI.VLR_UNITARIO, CI.QTD_ITEM, CI.VLR_TOTAL "
      "FROM COMANDA C "
      "INNER JOIN PESSOA PS ON PS.COD_PESSOA = C.COD_PESSOA "
      "INNER JOIN COMANDA_ITEM CI ON C.COD_COMANDA = CI.COD_COMANDA "
      "INNER JOIN PRODSERV P ON P.COD_PRODSERV = CI.COD_PRODSERV "
      "WHERE P.TIPO IN ('S','T') AND C.COD_COMANDA_FECH = ? AND C.COD_FILIAL = ? "
      "AND NOT EXISTS (SELECT 1 FROM COMANDA_ITEM_PACOTE CIP "
      "INNER JOIN PACOTE PC ON PC.COD_PACOTE = CIP.COD_PACOTE "
      "WHERE CIP.COD_COMANDA = CI.COD_COMANDA AND CIP.COD_ITEM = CI.COD_ITEM AND PC.COD_PESSOA = C.COD_PESSOA)",
      "SELECT C.COD_COMANDA, CI.COD_ITEM, P.COD_PRODSERV, "
      "CASE WHEN (SELECT VLR_CARACTER FROM PARAMETRO WHERE ID_PARAMETRO = 'TIPO_NFSE') = 'ISSDSF' THEN P.DESCRICAO "
      "WHEN IFNULL(P.INSTRUCOES, '') <> '' THEN P.DESCRICAO || ' (' || P.INSTRUCOES || ')' "
      "ELSE P.DESCRICAO END AS DESCRICAO, "
      "P.INSTRUCOES, CI.VLR_UNITARIO, CI.QTD_ITEM, CI.VLR_TOTAL "
      "FROM COMANDA C "
      "INNER JOIN PESSOA PS ON PS.COD_PESSOA = C.COD_PESSOA "
      "INNER JOIN COMANDA_ITEM CI ON C.COD_COMANDA = CI.COD_COMANDA "
      "INNER JOIN PRODSERV P ON P.COD_PRODSERV = CI.COD_PRODSERV "
      "WHERE P.TIPO IN ('S','T') AND C.COD_COMANDA_FECH = ? AND C.COD_FILIAL = ? "
      "AND NOT EXISTS (SELECT 1 FROM COMANDA_ITEM_PACOTE CIP "
      "INNER JOIN PACOTE PC ON PC.COD_PACOTE = CIP.COD_PACOTE "
      "WHERE CIP.COD_COMANDA = CI.COD_COMANDA AND CIP.COD_ITEM = CI.COD_ITEM AND PC.COD_PESSOA = C.COD_PESSOA)"};
  // Only professionals whose document has 14 characters are returned. A NULL split counts as 0: a
  // commission of 30.00 with no split adds 30.00, where 30.00 + NULL would be NULL and SUM would
  // leave it out. The grouping includes CM.COD_PROFISSIONAL, which is not selected, so one item
  // may return several rows.
  static const TTextoSql kParceiroItemAgili{
      "SELECT CIP.COD_ITEM, PE.NOME, PF.TEF_CNPJ_CPF AS CNPJ, PE.INSC_MUNICIPAL, "
      "SUM(CM.VLR_TOTAL_COMISSAO + ISNULL(CM.VLR_TOTAL_CARTAO_SPLIT,0)) AS VLR_COMISSAO_BASE "
      "FROM COMISSAO_COMANDA_ITEM_PROFISSIONAL CIP "
      "INNER JOIN COMANDA_ITEM CI ON CI.COD_COMANDA = CIP.COD_COMANDA AND CI.COD_ITEM = CIP.COD_ITEM "
      "INNER JOIN PROFISSIONAL PF ON PF.COD_PROFISSIONAL = CIP.COD_PROFISSIONAL AND LEN(PF.TEF_CNPJ_CPF) = 14 "
      "INNER JOIN COMISSAO CM ON CM.COD_COMANDA = CI.COD_COMANDA AND CM.COD_PRODSERV = CI.COD_PRODSERV "
      "INNER JOIN PESSOA PE ON PE.COD_PESSOA = PF.COD_PESSOA "
      "WHERE CI.COD_COMANDA = ? AND CI.COD_ITEM = ? "
      "GROUP BY CIP.COD_ITEM, CM.COD_PROFISSIONAL, PE.NOME, PF.APELIDO, PF.TEF_CNPJ_CPF , PE.INSC_MUNICIPAL",
      "SELECT CIP.COD_ITEM, PE.NOME, PF.TEF_CNPJ_CPF AS CNPJ, PE.INSC_MUNICIPAL, "
      "SUM(CM.VLR_TOTAL_COMISSAO + IFNULL(CM.VLR_TOTAL_CARTAO_SPLIT,0)) AS VLR_COMISSAO_BASE "
      "FROM COMISSAO_COMANDA_ITEM_PROFISSIONAL CIP "
      "INNER JOIN COMANDA_ITEM CI ON CI.COD_COMANDA = CIP.COD_COMANDA AND CI.COD_ITEM = CIP.COD_ITEM "
      "INNER JOIN PROFISSIONAL PF ON PF.COD_PROFISSIONAL = CIP.COD_PROFISSIONAL AND LENGTH(PF.TEF_CNPJ_CPF) = 14 "
      "INNER JOIN COMISSAO CM ON CM.COD_COMANDA = CI.COD_COMANDA AND CM.COD_PRODSERV = CI.COD_PRODSERV "
      "INNER JOIN PESSOA PE ON PE.COD_PESSOA = PF.COD_PESSOA "
      "WHERE CI.COD_COMANDA = ? AND CI.COD_ITEM = ? "
      "GROUP BY CIP.COD_ITEM, CM.COD_PROFISSIONAL, PE.NOME, PF.APELIDO, PF.TEF_CNPJ_CPF , PE.INSC_MUNICIPAL"};
  switch (c) {
    case TComandoSql::LerParametro: return kLerParametro;
    case TComandoSql::LerFilial: return kLerFilial;
    case TComandoSql::FilialCadastrada: return kFilialCadastrada;
    case TComandoSql::ItensComandaAgili: return kItensComandaAgili;
    case TComandoSql::ParceiroItemAgili: return kParceiroItemAgili;
  }
  // Reached by a value that none of the cases handles. A new command without its case fails here
  // instead of running off the end of the function.
  throw std::logic_error("comando SQL desconhecido");
}

}  // namespace

// A dialect other than SQLite gets the T-SQL text, and so does SQLite where the pair holds no text
// of its own.
std::string ComandoSql(TComandoSql AComando, vexa::platform::TVexaDbDialect ADialeto) {
  const TTextoSql& t = Texto(AComando);
  if (ADialeto == vexa::platform::TVexaDbDialect::SQLite && t.SQLite) return t.SQLite;
  return t.TSql;
}

// Parameters: the branch, the note and, with Profissional, the professional last. The optional
// columns shift the positions of those after them, so read the result by column name. No row does
// not mean that the note is missing: it may be signed already, or its person or CNAE may not be
// registered. TComandoCiclo::CondicoesDaNota tells these cases apart.
std::string ComandoSqlNota(const TOpcoesSqlNota& AOpcoes, vexa::platform::TVexaDbDialect ADialeto) {
  const bool lite = ADialeto == vexa::platform::TVexaDbDialect::SQLite;
  std::string s = lite ? "SELECT " : "SELECT TOP 1 ";
  s += "N.COD_FILIAL, N.COD_NOTA_SERVICO, N.COD_COMANDA, ";
  if (AOpcoes.ComandaFechada) s += "N.COD_COMANDA_FECH, ";
  // IncentivadorCultural goes out as 1 where the column holds 0; other values, NULL included, pass
  // unchanged.
  s += "N.COD_PESSOA, N.Assinatura, N.NumeroNFSe, N.CodigoVerificacao, N.DataEmissaoNFSe, N.Competencia, "
       "N.NumeroNFSeSubstituida, N.NaturezadaOperacao, N.RegimeEspecialTributacao, N.OptanteSimplesNacional, "
       "case when N.IncentivadorCultural = 0 then 1 else N.IncentivadorCultural end as IncentivadorCultural, "
       "N.NumeroRPS, N.SerieRPS, N.TipoRPS, N.DataEmissaoRPS, N.ValorServicos, N.ValorDeducoes, N.ValorPIS, "
       "N.ValorCOFINS, N.ValorINSS, N.ValorIR, N.ValorCSLL, N.ItemListaServico, N.CodigoCNAE, "
       "N.CodigoTributacaoMunicipio, N.BaseCalculo, N.AliquotaServicos, N.ValorISS, N.ValorLiquidoNFSe, "
       "N.OutrasRetencoes, N.ValorCredito, N.ISSRetido, N.ValorISSRetido, N.ValorDescontoIncondicionado, "
       "N.ValorDescontoCondicionado, ";
  // The whole description: the builders cut it to its limit themselves and say so
  // (DiscriminacaoDaNota), and a NUL inside it is seen (SQLite's text functions stop there).
  s += lite ? "N.Discriminacao, " : "CONVERT(varchar(max), N.Discriminacao) as Discriminacao, ";
  // CodigoMunicipioTomador is the IBGE code found through LOCALIDADE, not the note's column of
  // that name, which holds a COD_LOCALIDADE. The list ends without a comma because each optional
  // column below brings its own.
  s += "N.MunicipioPrestacaoServico, N.CnpjPrestador, N.InscricaoMunicipalPrestador, N.CnpjTomador, "
       "N.InscricaoMunicipalTomador, N.RazaoSocialTomador, N.EnderecoTomador, N.NumeroTomador, "
       "N.ComplementoTomador, N.BairroTomador, L.COD_IBGE_CIDADE AS CodigoMunicipioTomador, N.UfTomador, "
       "N.CepTomador, N.TelefoneTomador, N.EmailTomador, N.IMPRIMIU, P.NOME";
  if (AOpcoes.TipoPessoa) s += ", P.TIPO";
  if (AOpcoes.NumeroLote) s += ", N.NUMERO_LOTE";
  s += AOpcoes.Profissional ? " FROM NOTA_SERVICO_PROFISSIONAL N" : " FROM NOTA_SERVICO N";
  s += " JOIN PESSOA P ON P.COD_PESSOA = N.COD_PESSOA JOIN CNAE C ON C.CODIGO = N.CodigoCNAE";
  // The taker's city comes from the person's record only for the branch's note; a professional's
  // note uses its own CodigoMunicipioTomador even when LocalidadeDaPessoa is set. The join is a
  // LEFT one so that a note with an unknown city is still returned, with a NULL city code.
  s += AOpcoes.LocalidadeDaPessoa && !AOpcoes.Profissional
           ? " LEFT JOIN LOCALIDADE L ON L.COD_LOCALIDADE = P.COD_LOCALIDADE"
           : " LEFT JOIN LOCALIDADE L ON L.COD_LOCALIDADE = N.CodigoMunicipioTomador";
  // A note with anything in Assinatura is not read for sending. GravarProtocolo fills that column,
  // so a note with a recorded protocol drops out of this query.
  s += " WHERE N.Assinatura IS NULL AND N.COD_FILIAL = ? AND N.COD_NOTA_SERVICO = ?";
  if (AOpcoes.Profissional) s += " AND N.COD_PROFISSIONAL = ?";
  if (lite) s += " LIMIT 1";
  return s;
}

// The note holds no NFS-e: its NumeroNFSe is NULL, empty, blanks or only zeros (as
// NotaTemNFSe says). The column's value as text, whatever its type (a number or a text
// column), with its zeros and blanks taken out: the same text for SQL Server and SQLite.
const std::string kSemNFSe = "COALESCE(REPLACE(REPLACE(CAST(NumeroNFSe AS VARCHAR(40)), '0', ''), ' ', ''), '') = ''";

// Only a note that no run recorded as issued: once a run wrote its NFS-e (status 4, or
// its number), no later write of another run lowers it or takes its place.
const std::string kNaoRegistrada = " AND COALESCE(SITUACAO_NFSE, 0) <> 4 AND " + kSemNFSe;

// AProfissional chooses the table and, in commands keyed by the note, adds the professional's
// code; a few commands work on fixed tables and ignore it. AChave counts only for GravarNFSe and
// GravarXmls.
std::string ComandoSqlCiclo(TComandoCiclo AComando, bool AProfissional, TChaveNota AChave) {
  const std::string tabela = AProfissional ? "NOTA_SERVICO_PROFISSIONAL" : "NOTA_SERVICO";
  const std::string prof = AProfissional ? " AND COD_PROFISSIONAL = ?" : "";
  // FilialENota and NotaEFilial select the same rows but take their two parameters in opposite
  // order, so the key chosen must match the order in which the caller binds.
  auto chave = [&] {
    switch (AChave) {
      case TChaveNota::Nota: return std::string(" WHERE COD_NOTA_SERVICO = ?");
      case TChaveNota::FilialENota: return std::string(" WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?");
      case TChaveNota::NotaEFilial: return std::string(" WHERE COD_NOTA_SERVICO = ? AND COD_FILIAL = ?");
    }
    throw std::logic_error("chave de nota desconhecida");
  };
  switch (AComando) {
    case TComandoCiclo::SituacaoRps:
      return "SELECT NumeroRPS, SerieRPS, TipoRPS, ASSINATURA, SITUACAO_NFSE, NumeroNFSe, DataEmissaoRPS, "
             "COD_COMANDA_FECH, NUMERO_LOTE, CnpjPrestador, CnpjTomador, ValorServicos FROM " +
             tabela +
             " WHERE COD_NOTA_SERVICO = ?" + prof;
    // The person and the CNAE are counted in subqueries instead of joined, so the note's row comes
    // back even when one is missing: PESSOAS = 0 or CNAES = 0 then names the reason ComandoSqlNota
    // found nothing.
    case TComandoCiclo::CondicoesDaNota:
      return "SELECT N.COD_FILIAL, N.ASSINATURA, N.COD_PESSOA, N.CodigoCNAE, "
             "(SELECT COUNT(*) FROM PESSOA P WHERE P.COD_PESSOA = N.COD_PESSOA) AS PESSOAS, "
             "(SELECT COUNT(*) FROM CNAE C WHERE C.CODIGO = N.CodigoCNAE) AS CNAES FROM " +
             tabela + " N WHERE N.COD_NOTA_SERVICO = ?" + (AProfissional ? " AND N.COD_PROFISSIONAL = ?" : "");
    case TComandoCiclo::NumeroLote:
      // COALESCE: the same text for SQL Server and SQLite.
      return "SELECT COALESCE(NumeroRPS, 0) AS NumeroRPS, COD_NOTA_SERVICO FROM NOTA_SERVICO "
             "WHERE COD_NOTA_SERVICO = ?";
    // Changes no row when the note is already recorded as issued, so a late protocol cannot take
    // status 4 back to 2.
    case TComandoCiclo::GravarProtocolo:
      return "UPDATE " + tabela + " SET ASSINATURA = ?, SITUACAO_NFSE = 2 WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?" +
             prof + kNaoRegistrada;
    // XML_RETORNO IS NULL keeps the first answer: a second call changes nothing. The note is bound
    // before the branch here, the reverse of GravarProtocolo.
    case TComandoCiclo::GravarPrimeiroRetorno:
      return "UPDATE " + tabela + " SET XML_RETORNO = ? WHERE COD_NOTA_SERVICO = ? AND COD_FILIAL = ?" + prof +
             " AND XML_RETORNO IS NULL" + kNaoRegistrada;
    // Searches across branches and returns the asking note too if it holds the key, so the caller
    // must leave that one out.
    case TComandoCiclo::NotaComChave:
      return std::string("SELECT COD_NOTA_SERVICO") + (AProfissional ? ", COD_PROFISSIONAL" : "") + " FROM " +
             tabela + " WHERE CodigoVerificacao = ?";
    case TComandoCiclo::NotasComNFSe: {
      // The column as text whatever its type: the same text for SQL Server and SQLite.
      const std::string colunas = "NumeroNFSe, CodigoVerificacao, NumeroRPS, SerieRPS, CnpjPrestador FROM ";
      // LIKE is only a coarse filter: a pattern such as %501% finds '0501' and '501.00', but also
      // '1501'. The caller still has to compare the values as numbers.
      const std::string numero = " WHERE COD_FILIAL = ? AND CAST(NumeroNFSe AS VARCHAR(40)) LIKE ?";
      // The branch and the pattern are bound twice, once for each half of the UNION. The 0 given
      // as COD_PROFISSIONAL marks the branch's own note, as in TNotaDoEnvio.
      return "SELECT COD_NOTA_SERVICO, 0 AS COD_PROFISSIONAL, " + colunas + "NOTA_SERVICO" + numero +
             " UNION ALL SELECT COD_NOTA_SERVICO, COD_PROFISSIONAL, " + colunas + "NOTA_SERVICO_PROFISSIONAL" +
             numero;
    }
    case TComandoCiclo::FilialDaNota:
      return "SELECT COD_FILIAL, COD_NOTA_SERVICO FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?";
    // Its three keys are also the first three values of InserirComandaRps, so running this one and
    // then the insert replaces the row.
    case TComandoCiclo::ApagarComandaRps:
      return "DELETE FROM COMANDA_RPS WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ? AND COD_COMANDA_FECH = ?";
    case TComandoCiclo::InserirComandaRps:
      return "INSERT INTO COMANDA_RPS (COD_FILIAL, COD_NOTA_SERVICO, COD_COMANDA_FECH, PROTOCOLO, XML_RPS) "
             "VALUES (?, ?, ?, ?, ?)";
    // The number is bound twice, in SET and as the last parameter, after the key and the
    // professional. The final condition lets the same NFS-e be written again but changes no row
    // when the note holds another number. kNaoRegistrada would not do here, as it also refuses a
    // repeat of the same NFS-e.
    case TComandoCiclo::GravarNFSe:
      return "UPDATE " + tabela +
             " SET NumeroNFSe = ?, ASSINATURA = ?, CodigoVerificacao = ?, SITUACAO_NFSE = 4, NOME_ARQUIVO = ?" +
             chave() + prof + " AND (" + kSemNFSe + " OR NumeroNFSe = ?)";
    // A NULL parameter keeps what the column holds, so either XML can be written without erasing
    // the other.
    case TComandoCiclo::GravarXmls:
      return "UPDATE " + tabela + " SET XML_RETORNO = COALESCE(?, XML_RETORNO), XML = COALESCE(?, XML)" + chave() +
             prof;
    // Moves a note from status 2 to 4 only while it holds exactly this number; in any other state
    // no row changes.
    case TComandoCiclo::ConfirmarNFSe:
      return "UPDATE " + tabela + " SET SITUACAO_NFSE = 4 WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?" + prof +
             " AND NumeroNFSe = ? AND SITUACAO_NFSE = 2";
    // Reads the three values that MarcarEnvio may change, so that DesfazerMarcaEnvio can put them
    // back. Read them before the mark, or the old values are lost.
    case TComandoCiclo::EstadoAntesDoEnvio:
      return "SELECT SITUACAO_NFSE, NUMERO_LOTE, NumeroRPS FROM " + tabela +
             " WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?" + prof;
    // The status read earlier is bound as a condition: if two runs both read 0, the first sets 2
    // and the second, still expecting 0, changes no row and must not send. A NULL status has to be
    // bound as 0, because the comparison uses COALESCE. A lot or RPS number already in the note is
    // kept; the bound one fills only a gap.
    case TComandoCiclo::MarcarEnvio:
      return "UPDATE " + tabela + " SET SITUACAO_NFSE = 2, NUMERO_LOTE = COALESCE(NUMERO_LOTE, ?), " +
             "NumeroRPS = CASE WHEN NumeroRPS IS NULL OR LTRIM(RTRIM(NumeroRPS)) = '' THEN ? ELSE NumeroRPS END" +
             " WHERE COALESCE(SITUACAO_NFSE, 0) = ? AND COD_FILIAL = ? AND COD_NOTA_SERVICO = ?" + prof +
             " AND Assinatura IS NULL AND " + kSemNFSe;
    // Puts back the status, lot and RPS number from before the mark, but only while no protocol
    // and no NFS-e has been recorded. Otherwise the undo would erase the result of a send that did
    // go through.
    case TComandoCiclo::DesfazerMarcaEnvio:
      return "UPDATE " + tabela + " SET SITUACAO_NFSE = ?, NUMERO_LOTE = ?, NumeroRPS = ?" +
             " WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?" + prof + " AND Assinatura IS NULL" + kNaoRegistrada;
  }
  throw std::logic_error("comando SQL desconhecido");
}

namespace {

// The record's columns after its first form, with their types.
const struct {
  const char* Nome;
  // No type says NOT NULL, so a table that already has rows accepts the new columns and its old
  // rows hold NULL there, which the record takes as not known. ASSINATURA_DPS must hold
  // kAssinaturasDps signatures: 6 of 64 hexadecimal digits plus 5 blanks make 389 characters,
  // within 400. Raising that limit to 7 would need 454.
  const char* Tipo;
} kColunasNovasEnvio[] = {{"TOMADOR", "VARCHAR(20)"},
                          {"VALOR_SERVICOS", "VARCHAR(20)"},
                          {"DATA_RPS", "VARCHAR(30)"},
                          {"ASSINATURA_DPS", "VARCHAR(400)"}};

}  // namespace

// Taken from the same array as the CREATE TABLE and ALTER TABLE texts, so a column added there
// reaches all three. The INSERT and SELECT of ComandoSqlEnvio name their columns by hand and must
// be changed along with it.
const std::vector<std::string>& ColunasNovasEnvio() {
  static const std::vector<std::string> nomes = [] {
    std::vector<std::string> r;
    for (const auto& c : kColunasNovasEnvio) r.emplace_back(c.Nome);
    return r;
  }();
  return nomes;
}

// A column name cannot be a bound parameter, so it is looked up in the list, and any other name
// raises. The statement does not check whether the column is there already, and adding it twice is
// an error in both dialects: call it only for columns found missing.
std::string ComandoSqlAcrescentarColunaEnvio(const std::string& AColuna, vexa::platform::TVexaDbDialect ADialeto) {
  for (const auto& c : kColunasNovasEnvio)
    if (AColuna == c.Nome)
      return std::string("ALTER TABLE ") + kTabelaEnvio +
             (ADialeto == vexa::platform::TVexaDbDialect::SQLite ? " ADD COLUMN " : " ADD ") + c.Nome + " " + c.Tipo;
  throw std::logic_error("coluna do registro de envio desconhecida: " + AColuna);
}

std::string ComandoSqlEnvio(TComandoEnvio AComando, vexa::platform::TVexaDbDialect ADialeto) {
  // Built once, on the first call. The primary key is what holds the table to one row per note,
  // and COD_PROFISSIONAL is NOT NULL because the branch's note is stored with 0.
  static const std::string kColunas = [] {
    std::string c =
        "(COD_FILIAL INTEGER NOT NULL, COD_NOTA_SERVICO INTEGER NOT NULL, COD_PROFISSIONAL INTEGER NOT NULL, "
        "ROTA VARCHAR(10) NOT NULL, PROVEDOR VARCHAR(30) NOT NULL, NUMERO_RPS VARCHAR(20) NOT NULL, "
        "SERIE_RPS VARCHAR(10), NUMERO_LOTE VARCHAR(20), ID_DPS VARCHAR(50), DATA_ENVIO VARCHAR(30), ";
    for (const auto& n : kColunasNovasEnvio) c += std::string(n.Nome) + " " + n.Tipo + ", ";
    return c + "PRIMARY KEY (COD_FILIAL, COD_NOTA_SERVICO, COD_PROFISSIONAL))";
  }();
  // Unlike the commands on the note's tables, the professional is part of the key here even for
  // the branch's note: bind 0.
  const std::string chave = " WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ? AND COD_PROFISSIONAL = ?";
  switch (AComando) {
    // Does nothing when the table exists, so a table of the first form does not gain the newer
    // columns this way; ComandoSqlAcrescentarColunaEnvio adds those.
    case TComandoEnvio::CriarTabela:
      return ADialeto == vexa::platform::TVexaDbDialect::SQLite
                 ? std::string("CREATE TABLE IF NOT EXISTS ") + kTabelaEnvio + " " + kColunas
                 : std::string("IF OBJECT_ID('") + kTabelaEnvio + "', 'U') IS NULL CREATE TABLE " + kTabelaEnvio +
                       " " + kColunas;
    // The two dialects answer differently when the table is missing: SQLite returns no row, while
    // SQL Server returns one row whose ID is NULL. The caller has to test for both.
    case TComandoEnvio::TabelaExiste:
      return ADialeto == vexa::platform::TVexaDbDialect::SQLite
                 // A table made by hand under another letter case is the same table to SQLite.
                 ? std::string("SELECT name FROM sqlite_master WHERE type = 'table' AND name = '") + kTabelaEnvio +
                       "' COLLATE NOCASE"
                 : std::string("SELECT OBJECT_ID('") + kTabelaEnvio + "', 'U') AS ID";
    // The condition is false for all rows: the result is empty and serves only for its column
    // names, which show which of ColunasNovasEnvio are missing.
    case TComandoEnvio::Colunas: return std::string("SELECT * FROM ") + kTabelaEnvio + " WHERE 1 = 0";
    // Names the newer columns, so it fails on a table of the first form until that table has been
    // completed.
    case TComandoEnvio::Ler:
      return std::string("SELECT ROTA, PROVEDOR, NUMERO_RPS, SERIE_RPS, NUMERO_LOTE, ID_DPS, DATA_ENVIO, TOMADOR, "
                         "VALOR_SERVICOS, DATA_RPS, ASSINATURA_DPS FROM ") +
             kTabelaEnvio + chave;
    // A plain INSERT: a row already kept for the note would break the primary key, so it must be
    // deleted first, in the same transaction. The 14 parameters follow the column list.
    case TComandoEnvio::Gravar:
      return std::string("INSERT INTO ") + kTabelaEnvio +
             " (COD_FILIAL, COD_NOTA_SERVICO, COD_PROFISSIONAL, ROTA, PROVEDOR, NUMERO_RPS, SERIE_RPS, NUMERO_LOTE, "
             "ID_DPS, DATA_ENVIO, TOMADOR, VALOR_SERVICOS, DATA_RPS, ASSINATURA_DPS) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    case TComandoEnvio::Apagar: return std::string("DELETE FROM ") + kTabelaEnvio + chave;
    // The asking note's own record is returned as well when it holds this DPS; the caller must
    // skip it.
    case TComandoEnvio::NotasDaDps:
      return std::string("SELECT COD_FILIAL, COD_NOTA_SERVICO, COD_PROFISSIONAL FROM ") + kTabelaEnvio +
             " WHERE ID_DPS = ?";
  }
  throw std::logic_error("comando SQL desconhecido");
}

// "0501" is a number; "", "   " and "000" are not. kSemNFSe applies the same rule in SQL, and the
// two must change together, or the program and its UPDATE conditions would disagree on which notes
// are issued.
bool NotaTemNFSe(const std::string& ANumeroNFSe) { return ANumeroNFSe.find_first_not_of("0 ") != std::string::npos; }

std::string TextoDaColuna(const vexa::platform::TVexaDbResult& AResultado, size_t ALinha, const char* AColuna) {
  std::string texto = AResultado.Field(ALinha, AColuna).AsString();
  // A std::string can carry a NUL in its middle, but code that takes the text as a C string would
  // stop there and drop the rest unnoticed. Raising with the column's name lets the user find the
  // field to correct.
  if (texto.find('\0') != std::string::npos)
    throw vexa::EVexaException(std::string("O campo ") + AColuna +
                               " contém o caractere NUL (código 0), que não pode ser enviado: corrija o cadastro.");
  return texto;
}

// ADialeto matters only to LerNumero, for the TOP 1 or LIMIT 1; the updates have one text for both
// dialects.
std::string ComandoSqlBauhaus(TComandoBauhaus AComando, bool AProfissional, vexa::platform::TVexaDbDialect ADialeto) {
  const std::string tabela = AProfissional ? "NOTA_SERVICO_PROFISSIONAL" : "NOTA_SERVICO";
  const char* const prof = AProfissional ? " AND COD_PROFISSIONAL = ?" : "";
  switch (AComando) {
    // The CASE sees the number the row held before this UPDATE, although the same statement sets
    // NumeroNFSe, because SET expressions read the old row. A NULL date falls back to
    // DataEmissaoRPS. The parameters are number, date, branch, note, number again and then the
    // professional, who comes last here, unlike in GravarNFSe.
    case TComandoBauhaus::GravarNumero:
      // The date of a note that holds this NFS-e already (another run recorded it) stays.
      return "UPDATE " + tabela + " SET NumeroNFSe = ?, SITUACAO_NFSE = 4, DataEmissaoNFSe = CASE WHEN " + kSemNFSe +
             " THEN COALESCE(?, DataEmissaoRPS) ELSE DataEmissaoNFSe END WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ?"
             " AND (" + kSemNFSe + " OR NumeroNFSe = ?)" + prof;
    case TComandoBauhaus::LerNumero: {
      const bool lite = ADialeto == vexa::platform::TVexaDbDialect::SQLite;
      return std::string(lite ? "SELECT " : "SELECT TOP 1 ") + "N.NumeroNFSe FROM " + tabela +
             " N WHERE N.COD_FILIAL = ? AND N.COD_NOTA_SERVICO = ?" + (AProfissional ? " AND N.COD_PROFISSIONAL = ?" : "") +
             (lite ? " LIMIT 1" : "");
    }
    // Finds the note by the number it already holds, so GravarNumero has to come first; otherwise
    // no row changes. A date of issue already present is kept.
    case TComandoBauhaus::GravarCodigo:
      return "UPDATE " + tabela +
             " SET Assinatura = ?, CodigoVerificacao = ?, SITUACAO_NFSE = 4, DataEmissaoNFSe = COALESCE(DataEmissaoNFSe, ?)"
             " WHERE COD_FILIAL = ? AND COD_NOTA_SERVICO = ? AND NumeroNFSe = ?" + prof;
    // Overwrites without conditions: a NULL bound here erases the XML, where GravarXmls would keep
    // it. The note is bound before the branch, here and in GravarXmlRetorno.
    case TComandoBauhaus::GravarXml:
      return "UPDATE " + tabela + " SET XML = ? WHERE COD_NOTA_SERVICO = ? AND COD_FILIAL = ?" + prof;
    case TComandoBauhaus::GravarXmlRetorno:
      return "UPDATE " + tabela + " SET XML_RETORNO = ? WHERE COD_NOTA_SERVICO = ? AND COD_FILIAL = ?" + prof;
  }
  throw std::logic_error("comando SQL desconhecido");
}

vexa::platform::TVexaDbValue DataHoraSql(double AData, vexa::platform::TVexaDbDialect ADialeto) {
  using vexa::platform::TVexaDbValue;
  // A date of 0 stands for no date and goes to the database as NULL, not as the first day of the
  // calendar that TDateTime counts from.
  if (AData == 0) return TVexaDbValue::Null();
  const bool lite = ADialeto == vexa::platform::TVexaDbDialect::SQLite;
  // SQL Server reads the form with the "T" the same way under any language or date order of the
  // session, which is not so for a datetime written with a blank. In the mask "nn" is the minutes,
  // as "mm" is the month: 10 March 2026 at 14:05:09 gives 2026-03-10T14:05:09, or 2026-03-10
  // 14:05:09 for SQLite.
  return TVexaDbValue::Text(vexa::FormatDateTime(lite ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd\"T\"hh:nn:ss", AData));
}

}  // namespace quorvane
