// Part of the unit PadraoNacional.LerXml: reading a national DPS or NFS-e from its INI
// form.

#include "PadraoNacional.LerXml.hpp"
#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// A date (dd/mm/yyyy) or date-time (yyyy-mm-ddThh:nn:ss, or dd/mm/yyyy hh:nn:ss); 0 -
// no date - for an empty or unreadable text.
TDateTime DataIni(const std::string& Texto) {
  if (Trim(Texto).empty()) return 0;
  try {
    // ISO text is tried first, and a text it refuses with EConvertError falls through to the
    // reading below. So "2024-03-05T10:00:00" returns here, while "05/03/2024" gets its date from
    // the second attempt. An exception of another type still reaches the caller.
    return Iso8601ToDateTime(Trim(Texto));
  } catch (const EConvertError&) {
  }
  // The default of 0 makes an unreadable text end as no date instead of an exception, so a bad
  // date does not stop the rest of the reading.
  return StringToDateTimeDef(Trim(Texto), 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry

bool TNFSeR_PadraoNacional::LerIni() {
  // The file object lives only for this call. The section readers receive it by reference and
  // write into the note that NFSeIni() returns, which is how results reach the caller.
  TMemIniFile ini;
  CarregarIni(ini);
  FpTipoXML = ini.ReadString("IdentificacaoNFSe", "TipoXML", "");
  // The comparison is exact: a missing TipoXML, or "nfse" in lower case, takes the DPS branch. The
  // result of either reader is not looked at.
  if (FpTipoXML == "NFSE")
    LerIniNfse(ini);
  else
    LerIniRps(ini);
  return true;
}

bool TNFSeR_PadraoNacional::LerIniRps(TMemIniFile& AINIRec) {
  ProvedorIni();
  TNFSe& n = NFSeIni();
  // The kind is recorded twice, in the reader and in the note, and both must agree. It is set
  // before the sections are read.
  tpXML = txmlRPS;
  n.tpXML = txmlRPS;
  LerINISecoesDPS(AINIRec);
  return true;
}

// Shared by both entry paths. For an NFS-e it runs after the NFS-e's own sections, so whatever
// both write ends with the DPS value. The readers that test for their section leave the note as it
// was when it is absent.
void TNFSeR_PadraoNacional::LerINISecoesDPS(const TMemIniFile& AINIRec) {
  LerINIIdentificacaoRps(AINIRec);
  LerININFSeSubstituicao(AINIRec);
  LerINIDadosPrestador(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIDadosIntermediario(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIComercioExterior(AINIRec);
  LerINILocacaoSubLocacao(AINIRec);
  LerINIConstrucaoCivil(AINIRec);
  LerINIEvento(AINIRec);
  LerINIRodoviaria(AINIRec);
  LerINIInformacoesComplementares(AINIRec);
  LerINIValores(AINIRec);
  LerINIDocumentosDeducoes(AINIRec);
  LerINIValoresTribMun(AINIRec);
  LerINIValoresTribFederal(AINIRec);
  LerINIValoresTotalTrib(AINIRec);
  // The target is passed in because the note holds two such groups: this one belongs to the DPS,
  // while LerIniNfse fills the one under infNFSe through a separate method.
  LerINIIBSCBS(AINIRec, NFSeIni().IBSCBS);
}

bool TNFSeR_PadraoNacional::LerIniNfse(TMemIniFile& AINIRec) {
  ProvedorIni();
  TNFSe& n = NFSeIni();
  tpXML = txmlNFSe;
  n.tpXML = txmlNFSe;
  // These three come before the DPS sections because they also write outside infNFSe: the
  // municipality of incidence, the provider, the rate and the ISS. Moved after them, they would
  // overwrite what the DPS sections state.
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIDadosEmitente(AINIRec);
  LerINIValoresNFSe(AINIRec);
  LerINISecoesDPS(AINIRec);
  LerINIIBSCBSNFSe(AINIRec, n.infNFSe.IBSCBS);
  // Must follow the reading of Valores, tribMun and tribFederal, since it works on the values
  // object those sections fill. The DPS path makes no such call.
  CalcularValoresDerivados(n.Servico.Valores);
  LerCampoLink();
  return true;
}

// ---------------------------------------------------------------------------
// The NFS-e

void TNFSeR_PadraoNacional::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  TinfNFSe& i = n.infNFSe;
  i.ID = s.Texto("Id");
  i.xLocEmi = s.Texto("xLocEmi");
  i.xLocPrestacao = s.Texto("xLocPrestacao");
  i.nNFSe = s.Texto("nNFSe");
  i.cLocIncid = s.Inteiro("cLocIncid");
  i.xLocIncid = s.Texto("xLocIncid");
  i.xTribNac = s.Texto("xTribNac");
  i.xTribMun = s.Texto("xTribMun");
  i.xNBS = s.Texto("xNBS");
  i.verAplic = s.Texto("verAplic");
  i.ambGer = LerCodigo(StrToambGer, "ambGer", s.Texto("ambGer"));
  i.tpEmis = LerCodigo(StrTotpEmis, "tpEmis", s.Texto("tpEmis"));
  i.procEmi = LerCodigo(StrToprocEmis, "procEmi", s.Texto("procEmi"));
  i.cStat = s.Inteiro("cStat");
  i.dhProc = DataIni(s.Texto("dhProc"));
  i.nDFSe = s.Texto("nDFSe");
  // The incidence is kept in the service as well as in infNFSe. LerINIDadosServico, which runs
  // later, does not touch these two fields, so they survive the DPS sections.
  n.Servico.MunicipioIncidencia = i.cLocIncid;
  n.Servico.xMunicipioIncidencia = i.xLocIncid;
  // The place of service as the NFS-e names it, as from XML (the catalogue's name only
  // where it names none).
  if (!Trim(i.xLocPrestacao).empty()) n.Servico.MunicipioPrestacaoServico = i.xLocPrestacao;
  n.Numero = i.nNFSe;
  // The verification code is the Id of the NFS-e, not a key of its own.
  n.CodigoVerificacao = i.ID;
}

void TNFSeR_PadraoNacional::LerINIDadosEmitente(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Emitente");
  if (!s.Existe()) return;
  TDadosPessoa& e = NFSeIni().infNFSe.emit;
  e.Identificacao.CpfCnpj = s.Texto("CNPJ");
  e.Identificacao.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  e.RazaoSocial = s.Texto("RazaoSocial");
  e.NomeFantasia = s.Texto("NomeFantasia");
  e.Endereco.Endereco = s.Texto("Logradouro");
  e.Endereco.Numero = s.Texto("Numero");
  e.Endereco.Complemento = s.Texto("Complemento");
  e.Endereco.Bairro = s.Texto("Bairro");
  e.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  e.Endereco.CEP = s.Texto("CEP");
  // The name is the catalogue's, whatever the text says.
  std::string uf;
  // A code that is not a number is looked up as 0. The state returned in uf is dropped, because UF
  // is taken from the section's own text on the next line.
  e.Endereco.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.Endereco.CodigoMunicipio, 0), uf);
  e.Endereco.UF = s.Texto("UF");
  e.Contato.Telefone = s.Texto("Telefone");
  e.Contato.Email = s.Texto("Email");
  // Takes no argument and works on the note, so it has to come after emit is complete. A Prestador
  // section read later replaces the fields LerINIPessoa assigns; without that section, what is set
  // here stays.
  CopiarEmitenteParaPrestador();
}

void TNFSeR_PadraoNacional::LerINIValoresNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ValoresNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  TValoresNfse& v = n.infNFSe.valores;
  v.vCalcDR = s.Valor("vCalcDR");
  v.tpBM = s.Texto("tpBM");
  v.vCalcBM = s.Valor("vCalcBM");
  v.BaseCalculo = s.Valor("vBC");
  v.Aliquota = s.Valor("pAliqAplic");
  v.ValorIss = s.Valor("vISSQN");
  v.vTotalRet = s.Valor("vTotalRet");
  v.ValorLiquidoNfse = s.Valor("vLiq");
  // An INI value occupies a single line, so the line breaks of a long text are stored encoded and
  // have to be put back.
  n.OutrasInformacoes = RestaurarQuebras(s.Texto("xOutInf"));
  // Rate and ISS are repeated in the service's values. LerINIValores, which runs later on the same
  // object, leaves both alone.
  n.Servico.Valores.Aliquota = v.Aliquota;
  n.Servico.Valores.ValorIss = v.ValorIss;
}

// ---------------------------------------------------------------------------
// The DPS: identification and parties

void TNFSeR_PadraoNacional::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  const std::string emissao = s.Texto("DataEmissao");
  // An absent date keeps the one the note already has, whereas a text that is present but
  // unreadable, such as "abc", sets it to 0. The same holds for Competencia below.
  if (!emissao.empty()) n.DataEmissao = DataIni(emissao);
  const std::string competencia = s.Texto("Competencia");
  if (!competencia.empty()) n.Competencia = DataIni(competencia);
  n.verAplic = s.Texto("verAplic", "VexaNFSeX-1.00");
  // Without the key the text "1" is converted, so the default passes through the same table as a
  // stated code.
  n.tpEmit = LerCodigo(StrTotpEmit, "tpEmit", s.Texto("tpEmit", "1"));
  n.cMotivoEmisTI = StrTocMotivoEmisTI(s.Texto("cMotivoEmisTI"));
}

void TNFSeR_PadraoNacional::LerININFSeSubstituicao(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeSubstituicao");
  if (!s.Existe()) return;
  TSubstituicao& sb = NFSeIni().subst;
  sb.chSubstda = s.Texto("chSubstda");
  // cmNenhum is the value handed over as fallback, so a reason outside the table is kept as none
  // rather than as one of the real reasons.
  sb.cMotivo = LerCodigo(StrTocMotivo, "cMotivo", s.Texto("cMotivo"), cmNenhum);
  sb.xMotivo = RestaurarQuebras(s.Texto("xMotivo"));
}

// Common to provider, taker, intermediary and the supplier of a deduction document. It does not
// test for the section: callers do that first, since every field is assigned here and an absent
// section would overwrite the person already held. The key of the document number varies, "CNPJ"
// for the provider and "CNPJCPF" for the others.
void TNFSeR_PadraoNacional::LerINIPessoa(const TMemIniFile& AINIRec, const std::string& Secao,
                                         std::string_view ChaveDocumento, TIdentificacao& Identificacao,
                                         std::string& RazaoSocial, TEndereco& Endereco, TContato& Contato) {
  const TLeitorSecao s(AINIRec, Secao);
  Identificacao.CpfCnpj = s.Texto(ChaveDocumento);
  Identificacao.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  Identificacao.Nif = s.Texto("NIF");
  Identificacao.cNaoNIF = LerCodigo(StrToNaoNIF, "cNaoNIF", s.Texto("cNaoNIF", "0"));
  Identificacao.CAEPF = s.Texto("CAEPF");
  RazaoSocial = s.Texto("RazaoSocial");
  Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  Endereco.CEP = s.Texto("CEP");
  Endereco.CodigoPais = s.Inteiro("CodigoPais");
  // Here the name of the municipality comes from the text, unlike the issuer's, which is looked up
  // from its code.
  Endereco.xMunicipio = s.Texto("xMunicipio");
  Endereco.UF = s.Texto("UF");
  Endereco.Endereco = s.Texto("Logradouro");
  Endereco.Numero = s.Texto("Numero");
  Endereco.Complemento = s.Texto("Complemento");
  Endereco.Bairro = s.Texto("Bairro");
  Contato.Telefone = s.Texto("Telefone");
  Contato.Email = s.Texto("Email");
}

void TNFSeR_PadraoNacional::LerINIDadosPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  TDadosPrestador& p = n.Prestador;
  // The section is opened a second time inside LerINIPessoa; the reader s above serves the test
  // and the tax regime keys below, which only the provider has.
  LerINIPessoa(AINIRec, "Prestador", "CNPJ", p.IdentificacaoPrestador, p.RazaoSocial, p.Endereco, p.Contato);
  // Missing, empty or outside the table: not stated (refused by the writer), never a
  // situation nobody declared.
  n.OptanteSN = LerCodigo(StrToOptanteSN, "opSimpNac", s.Texto("opSimpNac"), osnNenhum);
  // A code outside the table states nothing: not stated, with an alert, as from XML.
  const std::string regime = s.Texto("RegimeApuracaoSN");
  if (!regime.empty()) n.RegimeApuracaoSN = LerCodigo(StrToRegimeApuracaoSN, "RegimeApuracaoSN", regime, raNenhum);
  bool ok = false;
  // A missing Regime is converted as "0". The conversion is asked of the provider object, not of a
  // free function as for the two codes above, and the value it returns is stored whatever ok says.
  n.RegimeEspecialTributacao = ProvedorIni().StrToRegimeEspecialTributacao(ok, s.Texto("Regime", "0"));
}

void TNFSeR_PadraoNacional::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  // Tested here because LerINIPessoa does not: a DPS without a taker keeps the note's taker
  // untouched.
  if (!AINIRec.SectionExists("Tomador")) return;
  TDadosTomador& t = NFSeIni().Tomador;
  LerINIPessoa(AINIRec, "Tomador", "CNPJCPF", t.IdentificacaoTomador, t.RazaoSocial, t.Endereco, t.Contato);
}

void TNFSeR_PadraoNacional::LerINIDadosIntermediario(const TMemIniFile& AINIRec) {
  if (!AINIRec.SectionExists("Intermediario")) return;
  TDadosIntermediario& i = NFSeIni().Intermediario;
  LerINIPessoa(AINIRec, "Intermediario", "CNPJCPF", i.Identificacao, i.RazaoSocial, i.Endereco, i.Contato);
}

// ---------------------------------------------------------------------------
// The DPS: service

void TNFSeR_PadraoNacional::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  TDadosServico& sv = NFSeIni().Servico;
  sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
  sv.CodigoPais = s.Inteiro("CodigoPais");
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.CodigoTributacaoMunicipio = s.Texto("CodigoTributacaoMunicipio");
  // The description may run over several lines, which the INI form holds encoded in one.
  sv.Discriminacao = RestaurarQuebras(s.Texto("Discriminacao"));
  sv.CodigoNBS = s.Texto("CodigoNBS");
  sv.CodigoInterContr = s.Texto("CodigoInterContr");
}

// The two names differ only in case (INI, Ini) and are distinct methods. Spelling the call like
// this method would make it call itself without end. No section test is made at this level.
void TNFSeR_PadraoNacional::LerINIComercioExterior(const TMemIniFile& AINIRec) { LerIniComercioExterior(AINIRec); }

void TNFSeR_PadraoNacional::LerINILocacaoSubLocacao(const TMemIniFile& AINIRec) { LerIniLocacaoSubLocacao(AINIRec); }

void TNFSeR_PadraoNacional::LerINIConstrucaoCivil(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ConstrucaoCivil");
  if (!s.Existe()) return;
  // The construction data hangs from the note itself, while event, toll road and complementary
  // information hang from Servico.
  TDadosConstrucaoCivil& c = NFSeIni().ConstrucaoCivil;
  c.CodigoObra = s.Texto("CodigoObra");
  c.inscImobFisc = s.Texto("inscImobFisc");
  c.Endereco.CEP = s.Texto("CEP");
  c.Endereco.xMunicipio = s.Texto("xMunicipio");
  c.Endereco.UF = s.Texto("UF");
  c.Endereco.Endereco = s.Texto("Logradouro");
  c.Endereco.Numero = s.Texto("Numero");
  c.Endereco.Complemento = s.Texto("Complemento");
  c.Endereco.Bairro = s.Texto("Bairro");
}

void TNFSeR_PadraoNacional::LerINIEvento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Evento");
  if (!s.Existe()) return;
  TEvento& e = NFSeIni().Servico.Evento;
  e.xNome = s.Texto("xNome");
  // An empty or unreadable date becomes 0, which stands for no date.
  e.dtIni = DataIni(s.Texto("dtIni"));
  e.dtFim = DataIni(s.Texto("dtFim"));
  e.idAtvEvt = s.Texto("idAtvEvt");
  e.Endereco.CEP = s.Texto("CEP");
  e.Endereco.xMunicipio = s.Texto("xMunicipio");
  e.Endereco.UF = s.Texto("UF");
  e.Endereco.Endereco = s.Texto("Logradouro");
  e.Endereco.Numero = s.Texto("Numero");
  e.Endereco.Complemento = s.Texto("Complemento");
  e.Endereco.Bairro = s.Texto("Bairro");
}

void TNFSeR_PadraoNacional::LerINIRodoviaria(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Rodoviaria");
  if (!s.Existe()) return;
  TExplRod& r = NFSeIni().Servico.ExplRod;
  // Two ways of defaulting: a missing vehicle category is converted from the text "00", while
  // rodagem below gives trNenhum as the value to fall back on.
  r.categVeic = LerCodigo(StrTocategVeic, "categVeic", s.Texto("categVeic", "00"));
  r.nEixos = s.Inteiro("nEixos");
  r.rodagem = LerCodigo(StrTorodagem, "rodagem", s.Texto("rodagem"), trNenhum);
  r.sentido = s.Texto("sentido");
  r.placa = s.Texto("placa");
  r.codAcessoPed = s.Texto("codAcessoPed");
  r.codContrato = s.Texto("codContrato");
}

void TNFSeR_PadraoNacional::LerINIInformacoesComplementares(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "InformacoesComplementares");
  if (!s.Existe()) return;
  TinfoCompl& i = NFSeIni().Servico.infoCompl;
  i.idDocTec = s.Texto("idDocTec");
  i.docRef = s.Texto("docRef");
  i.xInfComp = RestaurarQuebras(s.Texto("xInfComp"));
}

// ---------------------------------------------------------------------------
// The DPS: values and taxes

void TNFSeR_PadraoNacional::LerINIValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  TValores& v = NFSeIni().Servico.Valores;
  // Only these six fields are assigned. The rest of the object is filled by the deduction,
  // tribMun, tribFederal and ValoresNFSe readers, so it must not be reset here.
  v.ValorRecebido = s.Valor("ValorRecebido");
  v.ValorServicos = s.Valor("ValorServicos");
  v.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
  v.DescontoCondicionado = s.Valor("DescontoCondicionado");
  v.AliquotaDeducoes = s.Valor("AliquotaDeducoes");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
}

void TNFSeR_PadraoNacional::LerINIDocumentosDeducoes(const TMemIniFile& AINIRec) {
  TDocDeducaoCollection& l = NFSeIni().Servico.Valores.DocDeducao;
  // Sections are numbered from 1, and 999 is the largest number that fits the 3 digits asked of
  // NomeSecaoIni.
  for (int i = 1; i <= 999; ++i) {
    const TLeitorSecao s(AINIRec, NomeSecaoIni("DocumentosDeducoes", i, 3));
    // The first gap ends the list: with sections 1, 2 and 4 present, two documents are read and
    // the fourth is ignored. Numbering must therefore be continuous.
    if (!s.Existe()) break;
    // Created only once its section is known to exist, so no blank item closes the list. Items
    // already in the collection stay, and these are added to them.
    TDocDeducaoCollectionItem& d = *l.New();
    d.chNFSe = s.Texto("chNFSe");
    d.chNFe = s.Texto("chNFe");
    d.nDocFisc = s.Texto("nDocFisc");
    d.nDoc = s.Texto("nDoc");
    d.tpDedRed = LerCodigo(StrTotpDedRed, "tpDedRed", s.Texto("tpDedRed"), drNenhum);
    d.xDescOutDed = s.Texto("xDescOutDed");
    d.dtEmiDoc = DataIni(s.Texto("dtEmiDoc"));
    d.vDedutivelRedutivel = s.Valor("vDedutivelRedutivel");
    d.vDeducaoReducao = s.Valor("vDeducaoReducao");
    d.NFSeMun.cMunNFSeMun = s.Texto("cMunNFSeMun");
    d.NFSeMun.nNFSeMun = s.Texto("nNFSeMun");
    d.NFSeMun.cVerifNFSeMun = s.Texto("cVerifNFSeMun");
    d.NFNFS.nNFS = s.Texto("nNFS");
    d.NFNFS.modNFS = s.Texto("modNFS");
    d.NFNFS.serieNFS = s.Texto("serieNFS");
    // The index ties the two together: document 2 takes its supplier from supplier section 2. A
    // document without one is still valid, and the loop goes on.
    LerINIDocumentosDeducoesFornecedor(AINIRec, d.fornec, i);
  }
}

void TNFSeR_PadraoNacional::LerINIDocumentosDeducoesFornecedor(const TMemIniFile& AINIRec, TInfoPessoa& Fornecedor,
                                                               int Indice) {
  const std::string secao = NomeSecaoIni("DocumentosDeducoesFornecedor", Indice, 3);
  if (!AINIRec.SectionExists(secao)) return;
  LerINIPessoa(AINIRec, secao, "CNPJCPF", Fornecedor.Identificacao, Fornecedor.RazaoSocial, Fornecedor.Endereco,
               Fornecedor.Contato);
}

void TNFSeR_PadraoNacional::LerINIValoresTribMun(const TMemIniFile& AINIRec) {
  if (!AINIRec.SectionExists("tribMun")) return;
  LerIniTribMun(AINIRec);
  // Runs after LerIniTribMun because it depends on what that reading stored, and is skipped with
  // it when the section is absent.
  AplicarIssRetido();
}

void TNFSeR_PadraoNacional::LerINIValoresTribFederal(const TMemIniFile& AINIRec) {
  if (!AINIRec.SectionExists("tribFederal")) return;
  LerIniTribFederal(AINIRec);
  // The retentions the XML reading takes from the same group.
  TValores& v = NFSeIni().Servico.Valores;
  // Must follow LerIniTribFederal, which fills tribFed. The names change on the way: a vRetCP of
  // 110.00 becomes ValorInss 110.00, and vRetIRRF becomes ValorIr. Without the section, these five
  // values keep what they had.
  v.ValorPis = v.tribFed.vPis;
  v.ValorCofins = v.tribFed.vCofins;
  v.ValorInss = v.tribFed.vRetCP;
  v.ValorIr = v.tribFed.vRetIRRF;
  v.ValorCsll = v.tribFed.vRetCSLL;
}

// Forwards to a method with another name and, unlike the two readers above, leaves any test for
// the section to it.
void TNFSeR_PadraoNacional::LerINIValoresTotalTrib(const TMemIniFile& AINIRec) { LerIniTotTrib(AINIRec); }

}  // namespace vexa
