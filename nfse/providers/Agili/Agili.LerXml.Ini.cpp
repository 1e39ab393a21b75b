// Part of the unit Agili.LerXml: reading an invoice back from the INI form of
// TNFSeW_Agili. A section that is present sets every field it carries (a missing key
// gives its default); an absent section leaves its fields alone; items are appended.
// Amounts accept '.' or ',' as decimal mark; the issue date is read in the library's
// fixed Brazilian profile.

#include "Agili.LerXml.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {

namespace {

// Digits in a numbered section name: item 1 is looked up as "Itens001".
constexpr int kDigitosItensLidos = 3;
// The largest number that fits in three digits, and so the upper bound of the item loop.
constexpr int kUltimoItem = 999;

}  // namespace

// Loads the text into a local INI object and hands it to one of the two readers. The choice
// depends on TipoXML: only the exact text "NFSE" selects the NFS-e form, and a missing key or any
// other text is read as an RPS.
bool TNFSeR_Agili::LerIni() {
  ProvedorIni();
  NFSeIni();
  TMemIniFile ini;
  CarregarIni(ini);
  FpTipoXML = ini.ReadString("IdentificacaoNFSe", "TipoXML", "");
  if (FpTipoXML == "NFSE")
    LerIniNfse(ini);
  else
    LerIniRps(ini);
  return true;
}

// Reads the sections an RPS carries and derives no totals; those are computed in LerIniNfse only.
bool TNFSeR_Agili::LerIniRps(TMemIniFile& AINIRec) {
  // Set before any section is read, because LerINIIdentificacaoNFSe and LerINIDadosServico test
  // tpXML to decide which keys to take. The invoice gets the same mark.
  tpXML = txmlRPS;
  NFSeIni().tpXML = txmlRPS;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoPrestador(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIDadosIntermediario(AINIRec);
  LerINIConstrucaoCivil(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  LerINIListaServico(AINIRec);
  return true;
}

// Adds the issuing body and the issuer's full data to what an RPS has, then computes totals that
// have no key in the values section. The sums must stay after LerINIDadosValores, or they would
// use the amounts held before reading.
bool TNFSeR_Agili::LerIniNfse(TMemIniFile& AINIRec) {
  tpXML = txmlNFSe;
  TNFSe& n = NFSeIni();
  n.tpXML = txmlNFSe;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoOrgaoGerador(AINIRec);
  LerINIDadosPrestador(AINIRec);
  LerINIIdentificacaoPrestador(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIListaServico(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);

  TValores& v = n.Servico.Valores;
  // With Pis 6.50, Cofins 30.00, Inss 0, Ir 15.00 and Csll 10.00 the result is 61.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // Withheld tax follows the state: the whole ISS when withheld, zero when normal. Any other state
  // leaves the existing amount untouched.
  if (v.IssRetido == stRetencao)
    v.ValorIssRetido = v.ValorIss;
  else if (v.IssRetido == stNormal)
    v.ValorIssRetido = 0;
  // Services of 1000.00 with an unconditional discount of 100.00 and no conditional one give
  // 900.00.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  return true;
}

// The replaced note number belongs to both forms; the keys after the tpXML test belong to the
// NFS-e form.
void TNFSeR_Agili::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  n.NfseSubstituida = s.Texto("NfseSubstituida");
  // For an RPS this keeps the number, verification code, status and cancellation reason already in
  // the invoice from being overwritten with defaults.
  if (tpXML != txmlNFSe) return;
  bool ok = false;
  n.Numero = s.Texto("Numero");
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
  n.SituacaoNfse = StrToStatusNFSe(ok, s.Texto("StatusNFSe"));
  n.MotivoCancelamento = s.Texto("MotivoCancelamento");
}

// Reads the tax regime flags and the issuer's identification. The name, address and contact come
// from another section, through LerINIDadosPrestador.
void TNFSeR_Agili::LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  TNFSe& n = NFSeIni();
  bool ok = false;
  // The defaults are codes handed to the provider's conversion like any text read, so a missing
  // key follows the same path as a stated one.
  n.RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, s.Texto("Regime", "0"));
  n.OptanteSimplesNacional = p.StrToSimNao(ok, s.Texto("OptanteSN", "1"));
  n.OptanteMEISimei = p.StrToSimNao(ok, s.Texto("OptanteMEISimei"));
  n.Prestador.IdentificacaoPrestador.CpfCnpj = s.Texto("CNPJ");
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
}

void TNFSeR_Agili::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  bool ok = false;
  // Turns the line-break text of the INI form back into real breaks, since an INI value has to
  // stay on one line.
  n.OutrasInformacoes = RestaurarQuebras(s.Texto("OutrasInformacoes"));
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  n.IdentificacaoRps.Tipo = ProvedorIni().StrToTipoRPS(ok, s.Texto("Tipo", "1"));
  const std::string data = s.Texto("DataEmissao");
  // An exception to the default rule: a missing date keeps the one already in the invoice, while
  // text that cannot be read as a date gives 0.
  if (!data.empty()) n.DataEmissao = StringToDateTimeDef(data, 0);
}

// The customer's document is under "CNPJCPF", whereas the issuer's section uses "CNPJ".
void TNFSeR_Agili::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  TDadosTomador& t = NFSeIni().Tomador;
  t.IdentificacaoTomador.CpfCnpj = s.Texto("CNPJCPF");
  t.IdentificacaoTomador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  t.IdentificacaoTomador.InscricaoEstadual = s.Texto("InscricaoEstadual");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Numero = s.Texto("Numero");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.xMunicipio = s.Texto("xMunicipio");
  // Matters beyond the address: the XML writer takes "EX" here as a foreign customer and changes
  // the groups it sends.
  t.Endereco.UF = s.Texto("UF");
  t.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  t.Endereco.CEP = s.Texto("CEP");
  t.Endereco.xPais = s.Texto("xPais");
  t.Contato.Telefone = s.Texto("Telefone");
  t.Contato.Email = s.Texto("Email");
}

void TNFSeR_Agili::LerINIDadosIntermediario(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Intermediario");
  if (!s.Existe()) return;
  TDadosIntermediario& i = NFSeIni().Intermediario;
  i.Identificacao.CpfCnpj = s.Texto("CNPJCPF");
  i.Identificacao.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  i.RazaoSocial = s.Texto("RazaoSocial");
}

void TNFSeR_Agili::LerINIConstrucaoCivil(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ConstrucaoCivil");
  if (!s.Existe()) return;
  TDadosConstrucaoCivil& c = NFSeIni().ConstrucaoCivil;
  c.CodigoObra = s.Texto("CodigoObra");
  c.Art = s.Texto("Art");
}

// Reads what concerns the service as a whole; amounts and items have sections of their own.
void TNFSeR_Agili::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  TDadosServico& sv = NFSeIni().Servico;
  bool ok = false;
  sv.CodigoCnae = s.Texto("CodigoCnae");
  sv.CodigoTributacaoMunicipio = s.Texto("CodigoTributacaoMunicipio");
  sv.ExigibilidadeISS = p.StrToExigibilidadeISS(ok, s.Texto("ExigibilidadeISS", "1"));
  sv.MunicipioIncidencia = s.Inteiro("MunicipioIncidencia");
  sv.NumeroProcesso = s.Texto("NumeroProcesso");
  sv.ResponsavelRetencao = p.StrToResponsavelRetencao(ok, s.Texto("ResponsavelRetencao"));
  // The place where the service was provided is taken from the NFS-e form only, so an RPS leaves
  // both fields as they were.
  if (tpXML != txmlNFSe) return;
  sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
  sv.CodigoPais = s.Inteiro("CodigoPais");
}

// Amounts of the whole invoice, taken as stated and not checked against the items. LerIniNfse
// builds its totals on them.
void TNFSeR_Agili::LerINIDadosValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  TValores& v = NFSeIni().Servico.Valores;
  bool ok = false;
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorPis = s.Valor("ValorPis");
  v.ValorCofins = s.Valor("ValorCofins");
  v.ValorInss = s.Valor("ValorInss");
  v.ValorIr = s.Valor("ValorIr");
  v.ValorCsll = s.Valor("ValorCsll");
  // Drives the withheld amount computed in LerIniNfse.
  v.IssRetido = ProvedorIni().StrToSituacaoTributaria(ok, s.Texto("ISSRetido", "0"));
  v.valorOutrasRetencoes = s.Valor("valorOutrasRetencoes");
  v.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.Aliquota = s.Valor("Aliquota");
  v.ValorIss = s.Valor("ValorIss");
  v.ValorLiquidoNfse = s.Valor("ValorLiquidoNfse");
}

// Walks the sections in number order and stops at the first one without a description. With
// "Itens001", "Itens002" and "Itens004" present, only two items are read, so the numbering must
// have no gaps.
void TNFSeR_Agili::LerINIListaServico(const TMemIniFile& AINIRec) {
  auto& itens = NFSeIni().Servico.ItemServico;
  for (int i = 1; i <= kUltimoItem; ++i) {
    const TLeitorSecao s(AINIRec, NomeSecaoIni("Itens", i, kDigitosItensLidos));
    // "FIM" is the default for a missing key and so marks the end; a description that is exactly
    // this word also stops the reading.
    const std::string descricao = s.Texto("Descricao", "FIM");
    if (descricao == "FIM") break;
    // Created only after the end test, so the search for a further section does not leave a blank
    // item in the list.
    TItemServicoCollectionItem& it = *itens.New();
    it.CodServ = s.Texto("CodServico");
    it.Descricao = RestaurarQuebras(descricao);
    it.CodigoCnae = s.Texto("CodigoCnae");
    it.Quantidade = s.Valor("Quantidade");
    it.ValorUnitario = s.Valor("ValorUnitario");
    it.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
    // The partner's section is numbered like its item, starting at 1, so the loop number is passed
    // on and not a zero-based position.
    LerINIDadosProfissionalParceiro(AINIRec, it.DadosProfissionalParceiro, i);
  }
}

void TNFSeR_Agili::LerINIDadosProfissionalParceiro(const TMemIniFile& AINIRec,
                                                   TDadosProfissionalParceiro& DadosParceiro, int Indice) {
  // The called name differs from this method's only in letter case ("LerIni" and "LerINI"). C++
  // treats them as two functions, so this forwards and does not call itself.
  LerIniDadosProfissionalParceiro(AINIRec, DadosParceiro, Indice);
}

// Forwards in the same way to the shared reader of the issuing body's section.
void TNFSeR_Agili::LerINIIdentificacaoOrgaoGerador(const TMemIniFile& AINIRec) { LerIniOrgaoGerador(AINIRec); }

// Fills the issuer's names, address and contact from "DadosPrestador". It leaves
// IdentificacaoPrestador alone, which comes from "Prestador", so the two readers can run in either
// order.
void TNFSeR_Agili::LerINIDadosPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "DadosPrestador");
  if (!s.Existe()) return;
  TDadosPrestador& pr = NFSeIni().Prestador;
  pr.RazaoSocial = s.Texto("RazaoSocial");
  pr.NomeFantasia = s.Texto("NomeFantasia");
  pr.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  pr.Endereco.Endereco = s.Texto("Logradouro");
  pr.Endereco.Numero = s.Texto("Numero");
  pr.Endereco.Complemento = s.Texto("Complemento");
  pr.Endereco.Bairro = s.Texto("Bairro");
  pr.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  pr.Endereco.xMunicipio = s.Texto("xMunicipio");
  pr.Endereco.UF = s.Texto("UF");
  pr.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  pr.Endereco.xPais = s.Texto("xPais");
  pr.Endereco.CEP = s.Texto("CEP");
  pr.Contato.Telefone = s.Texto("Telefone");
  pr.Contato.Email = s.Texto("Email");
}

}  // namespace vexa
