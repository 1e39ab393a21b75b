/*
 * Reads three kinds of document into the same NFSe object: the RPS the writers produce, a flat
 * NFS-e and a grouped "mirror" of it. LerXml looks at the root, records the kind in tpXML and
 * passes the root to one of three methods. They share the small converters for dates and
 * municipality names, which answer doubtful text with 0 or by leaving the field alone instead of
 * raising. Within a method the order of assignments matters, since later names override earlier
 * ones and totals are computed from fields already read.
 */
#include "SigISS.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Returns -1 for anything but one to nine plain digits, so signs, blanks and decimals are refused.
// The limit of nine keeps the largest value, 999999999, within a 32-bit int, so std::stoi cannot
// raise here. "07" gives 7.
int Inteiro(const std::string& ATexto) {
  if (ATexto.empty() || ATexto.size() > 9 || OnlyNumber(ATexto) != ATexto) return -1;
  return std::stoi(ATexto);
}

}  // namespace

// Returns 0 when a part is not a plain number or the three make no real date, such as 31/02/2024.
// The parameters run day, month, year, while TryEncodeDate takes the year first.
TDateTime TNFSeR_SigISS::DataDasPartes(const std::string& ADia, const std::string& AMes, const std::string& AAno) {
  const int d = Inteiro(ADia), m = Inteiro(AMes), a = Inteiro(AAno);
  TDateTime r = 0;
  if (d < 0 || m < 0 || a < 0 || !TryEncodeDate(a, m, d, r)) return 0;
  return r;
}

// Recognises the order by the position of the separators and ignores what follows the tenth
// character: "2024-03-07T10:20:30" and "07/03/2024" both give 7 March 2024. The length is tested
// first because the separators are read by index. Other text gives 0.
TDateTime TNFSeR_SigISS::DataDoTexto(const std::string& ATexto) {
  const std::string t = Trim(ATexto);
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') return DataDasPartes(t.substr(8, 2), t.substr(5, 2), t.substr(0, 4));
  if (t.size() >= 10 && t[2] == '/' && t[5] == '/') return DataDasPartes(t.substr(0, 2), t.substr(3, 2), t.substr(6, 4));
  return 0;
}

// Works on any address type with xMunicipio and UF. The looked-up state is used only where UF is
// empty, so a caller that reads UF from the document must do so before this call. A code that is
// not a positive number leaves the address untouched. The template's body is in this source file,
// so it can be instantiated only from here unless it is moved to a header.
template <class E>
void TNFSeR_SigISS::NomeMunicipio(const std::string& ACodigo, E& AEnd) {
  const int codigo = Inteiro(ACodigo);
  if (codigo <= 0) return;
  std::string uf;
  AEnd.xMunicipio = ObterNomeMunicipioUF(codigo, uf);
  if (AEnd.UF.empty()) AEnd.UF = uf;
}

void TNFSeR_SigISS::Configuracao() {
  TNFSeRClass::Configuracao();
  // Appended after the base configuration, so the names it set up remain in the list.
  ElementosNota.insert(ElementosNota.end(), {"GerarNota", "EspelhoNfse", "DadosNota"});
}

// The root's name decides the kind, and for the mirror a child "Nfse" is enough whatever the root
// is called. Any root not recognised is read as the flat NFS-e. The document object has to stay in
// scope until the chosen method returns, because raiz comes from it.
bool TNFSeR_SigISS::LerXml() {
  PrepararLeitura("TNFSeR_SigISS");
  TDocumentoLido doc(*this);
  const TVexaXmlNode* raiz = doc.Raiz();
  const std::string nome = raiz->LocalName();
  if (nome == "GerarNota")
    tpXML = txmlRPS;
  else if (nome == "EspelhoNfse" || Filho(raiz, "Nfse"))
    tpXML = txmlEspelho;
  else
    tpXML = txmlNFSe;
  NFSe->tpXML = tpXML;
  switch (tpXML) {
    case txmlRPS: LerXmlRps(raiz); break;
    case txmlEspelho: LerXmlEspelho(raiz); break;
    default: LerXmlNfse(raiz); break;
  }
  return true;
}

// Either element may be missing. When both are there, DescricaoRps is read last and its provider
// fields are the ones that stay.
void TNFSeR_SigISS::LerXmlRps(const TVexaXmlNode* ANode) {
  LerDadosPrestador(Filho(ANode, "DadosPrestador"));
  LerIdentificacaoRps(Filho(ANode, "DescricaoRps"));
}

void TNFSeR_SigISS::LerDadosPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& p = NFSe->Prestador;
  p.crc = LerStr(ANode, "crc");
  p.crc_estado = LerStr(ANode, "crc_estado");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "cnpj");
  NFSe->Servico.Valores.AliquotaSN = LerDec(ANode, "aliquota_simples", tcDe4);
}

// Reads both written layouts in one pass. Where layouts use different names for a field, the later
// name is tested with Filho before it is read, so an absent element does not wipe the value the
// first name gave.
void TNFSeR_SigISS::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& f = *NFSe;
  IVexaNFSeXProvider& prov = *FPAOwner();
  bool ok = false;
  auto& p = f.Prestador;
  auto& s = f.Servico;
  auto& v = s.Valores;
  auto& t = f.Tomador;
  LerDadosPrestador(ANode);
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "ccm");
  v.Aliquota = LerDec(ANode, "aliquota", tcDe2);
  const int legado = Inteiro(LerStr(ANode, "id_sis_legado"));
  // Text that is not a plain number comes back as -1 and is stored as 0.
  f.id_sis_legado = legado < 0 ? 0 : legado;
  f.SituacaoTrib = prov.StrToSituacaoTrib(ok, LerStr(ANode, "situacao"));
  // Line breaks are restored first, so the list check works on the finished text.
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "descricaoNF"), QuebraDeLinha());
  VerificarSeConteudoEhLista(s.Discriminacao);
  s.ItemListaServico = LerStr(ANode, "servico");
  // The detour through an integer drops leading zeros: "0107" stays as it is in ItemListaServico
  // and becomes "107" here. The test for empty keeps a missing code empty instead of "0".
  s.CodigoTributacaoMunicipio = s.ItemListaServico.empty() ? "" : std::to_string(LerInt(ANode, "servico"));
  f.ConstrucaoCivil.CodigoObra = LerStr(ANode, "codigo_obra");
  f.ConstrucaoCivil.Art = LerStr(ANode, "obra_art");
  s.MunicipioIncidencia = LerInt(ANode, "codigo_cidade_local_servico");
  if (Filho(ANode, "cod_municipio_incidencia")) s.MunicipioIncidencia = LerInt(ANode, "cod_municipio_incidencia");
  s.CodigoMunicipio = LerStr(ANode, "cod_outro_municipio");
  if (Filho(ANode, "cod_municipio_prestacao_servico")) s.CodigoMunicipio = LerStr(ANode, "cod_municipio_prestacao_servico");
  s.CodigoPais = LerInt(ANode, "cod_pais_prestacao_servico");
  s.xMunicipioIncidencia = LerStr(ANode, "outro_municipio");
  v.ValorServicos = LerDec(ANode, "valor", tcDe4);
  v.BaseCalculo = LerDec(ANode, "base", tcDe4);
  // The writers' names, then the older ones where present.
  const std::pair<double*, std::pair<const char*, const char*>> valores[] = {
      {&v.ValorInss, {"inss", "valor_inss"}},     {&v.ValorIr, {"irrf", "valor_ir"}},
      {&v.ValorPis, {"pis", "valor_pis"}},        {&v.ValorCofins, {"cofins", "valor_cofins"}},
      {&v.ValorCsll, {"csll", "valor_csll"}},
  };
  // Each pointer leads to the field to fill, with its two names. If only "inss" is there its
  // amount stays; if "irrf" holds 10 and "valor_ir" 12, ValorIr ends as 12.
  for (const auto& [campo, nomes] : valores) {
    *campo = LerDec(ANode, nomes.first, tcDe4);
    if (Filho(ANode, nomes.second)) *campo = LerDec(ANode, nomes.second, tcDe4);
  }
  // The name version 1.03 writes. It has to follow the loop, which assigns ValorIr in any case and
  // would overwrite it.
  if (Filho(ANode, "ir")) v.ValorIr = LerDec(ANode, "ir", tcDe4);
  v.ValorIssRetido = LerDec(ANode, "retencao_iss", tcDe4);
  t.IdentificacaoTomador.Tipo = prov.StrToTipoPessoa(ok, LerStr(ANode, "tomador_tipo"));
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "tomador_cnpj");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "tomador_ie");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "tomador_im");
  t.Contato.Email = LerStr(ANode, "tomador_email");
  t.Contato.Telefone = LerStr(ANode, "tomador_fone");
  t.RazaoSocial = LerStr(ANode, "tomador_razao");
  t.NomeFantasia = LerStr(ANode, "tomador_fantasia");
  t.Endereco.Endereco = LerStr(ANode, "tomador_endereco");
  t.Endereco.Numero = LerStr(ANode, "tomador_numero");
  t.Endereco.Complemento = LerStr(ANode, "tomador_complemento");
  t.Endereco.Bairro = LerStr(ANode, "tomador_bairro");
  t.Endereco.CEP = LerStr(ANode, "tomador_CEP");
  t.Endereco.CodigoMunicipio = LerStr(ANode, "tomador_cod_cidade");
  NomeMunicipio(t.Endereco.CodigoMunicipio, t.Endereco);
  f.IdentificacaoRps.Numero = LerStr(ANode, "rps_num");
  f.IdentificacaoRps.Serie = LerStr(ANode, "rps_serie");
  f.RpsSubstituido.Numero = LerStr(ANode, "rps_substituido");
  if (Filho(ANode, "dia_prest_servico")) {
    // A conjugated note carries the service date instead of the RPS block.
    f.IdentificacaoRps.Tipo = trNFConjugada;
    f.DataEmissaoRps = DataDasPartes(LerStr(ANode, "dia_prest_servico"), LerStr(ANode, "mes_prest_servico"),
                                     LerStr(ANode, "ano_prest_servico"));
  } else {
    // Tested first, so a document without rps_tipo leaves the type as it was.
    if (Filho(ANode, "rps_tipo")) f.IdentificacaoRps.Tipo = prov.StrToTipoRPS(ok, LerStr(ANode, "rps_tipo"));
    f.DataEmissaoRps = DataDasPartes(LerStr(ANode, "rps_dia"), LerStr(ANode, "rps_mes"), LerStr(ANode, "rps_ano"));
  }
}

void TNFSeR_SigISS::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  // The fields may sit in a "DadosNota" child or directly in the node received; from here on ANode
  // is whichever holds them.
  if (TVexaXmlNode* dados = Filho(ANode, "DadosNota")) ANode = dados;
  // Normal unless StatusNFe below says "Cancelada" or "2"; a missing status therefore leaves the
  // note normal.
  f.SituacaoNfse = snNormal;
  // The moment of reading, not a date from the document.
  f.dhRecebimento = Agora();
  auto& s = f.Servico;
  auto& v = s.Valores;
  auto& vn = f.ValoresNfse;
  f.id_sis_legado = LerInt(ANode, "id_sis_legado");
  f.CodigoVerificacao = LerStr(ANode, "autenticidade");
  f.Numero = LerStr(ANode, "nota");
  f.DataEmissao = DataDoTexto(LerStr(ANode, "dt_conversao"));
  f.DataEmissaoRps = DataDoTexto(LerStr(ANode, "emissao_rps"));
  f.Link = LerLink(ANode, "LinkImpressao");
  const std::string status = LerStr(ANode, "StatusNFe");
  if (status == "Cancelada" || status == "2") f.SituacaoNfse = snCancelado;
  // Every text except exactly "NAO" counts as opting in, a missing element included.
  f.OptanteSimplesNacional = LerStr(ANode, "OpcaoSimples") == "NAO" ? snNao : snSim;
  // "valor" is the amount of the services (as the writer writes it) and "base" the base
  // of the ISS; the NFS-e states no net amount, which is computed below.
  v.ValorServicos = LerDec(ANode, "valor");
  // The fallback uses ValorServicos, so the line above has to come first.
  vn.BaseCalculo = LerDecSenao(ANode, "base", "valor", [&] { return v.ValorServicos; });
  vn.Aliquota = LerDec(ANode, "aliquota_atividade");
  vn.ValorIss = LerDec(ANode, "iss");
  s.ItemListaServico = LerStr(ANode, "servico");
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "descricao"), QuebraDeLinha());
  VerificarSeConteudoEhLista(s.Discriminacao);
  // The same figures are kept in the service's values too, and they must be there before
  // TotalizarValores works on v.
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIss = vn.ValorIss;
  // One element carries two meanings: "NAO", or the amount withheld. "25" marks the tax as
  // withheld with 25; other text that is not a number marks it as withheld with 0.
  const std::string retido = LerStr(ANode, "ISSRetido");
  if (retido == "NAO") {
    v.IssRetido = stNormal;
  } else {
    v.IssRetido = stRetencao;
    v.ValorIssRetido = StringToFloatDef(retido, 0);
  }
  // Runs after the amounts and the withholding are in place; the net amount it leaves in v is then
  // copied to the NFS-e values.
  TotalizarValores(v, false);
  vn.ValorLiquidoNfse = v.ValorLiquidoNfse;
  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(ANode, "prestador_razao");
  p.Endereco.Endereco = LerStr(ANode, "prestador_endereco");
  p.Endereco.Numero = LerStr(ANode, "prestador_numero");
  p.Endereco.Complemento = LerStr(ANode, "prestador_complemento");
  p.Endereco.Bairro = LerStr(ANode, "prestador_bairro");
  p.Endereco.xMunicipio = LerStr(ANode, "prestador_cidade");
  p.Endereco.UF = LerStr(ANode, "prestador_estado");
  p.Endereco.CEP = LerStr(ANode, "prestador_cep");
  p.Contato.Email = LerStr(ANode, "prestador_email");
  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(ANode, "razao_tomador");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "cnpj_tomador");
  t.Endereco.Endereco = LerStr(ANode, "endereco_tomador");
  t.Endereco.Numero = LerStr(ANode, "numero_tomador");
  t.Endereco.Complemento = LerStr(ANode, "complemento_tomador");
  t.Endereco.Bairro = LerStr(ANode, "bairro_tomador");
  t.Endereco.xMunicipio = LerStr(ANode, "cidade_tomador");
  t.Endereco.UF = LerStr(ANode, "estado_tomador");
  t.Endereco.CEP = LerStr(ANode, "cep_tomador");
  t.Contato.Email = LerStr(ANode, "email_tomador");
}

void TNFSeR_SigISS::LerXmlEspelho(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* nfse = Filho(ANode, "Nfse");
  if (!nfse) return;
  TNFSe& f = *NFSe;
  // Each group is read when present; a missing one leaves its fields as they are.
  if (const TVexaXmlNode* id = Filho(nfse, "IdentificacaoNfse")) {
    f.DataEmissao = LerData(id, "DataEmissao", tcDat);
    // The mirror's issue date also stands for the receipt date, whereas the flat NFS-e takes the
    // clock.
    f.dhRecebimento = f.DataEmissao;
    f.Numero = LerStr(id, "Numero");
    f.CodigoVerificacao = LerStr(id, "CodigoVerificacao");
    f.Link = LerLink(id, "LinkImpressao");
    // Only "1" means normal, the reverse default of the flat NFS-e: any other status, or none,
    // reads as cancelled.
    f.SituacaoNfse = LerStr(id, "StatusNfse") == "1" ? snNormal : snCancelado;
  }
  const TVexaXmlNode* d = Filho(nfse, "DadosNfse");
  // What was read from IdentificacaoNfse stays even when this group is missing.
  if (!d) return;
  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(d, "PrestadorRazaoSocial");
  p.NomeFantasia = LerStr(d, "PrestadorNomeFantasia");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(d, "PrestadorInscricaoMunicipal");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(d, "PrestadorCnpj");
  p.IdentificacaoPrestador.InscricaoEstadual = LerStr(d, "PrestadorInscricaoEstadual");
  p.Endereco.Endereco = LerStr(d, "PrestadorEndereco");
  p.Endereco.Numero = LerStr(d, "PrestadorNumero");
  p.Endereco.Complemento = LerStr(d, "PrestadorComplemento");
  p.Endereco.Bairro = LerStr(d, "PrestadorBairro");
  p.Endereco.CodigoMunicipio = LerStr(d, "PrestadorCodigoMunicipio");
  p.Endereco.UF = LerStr(d, "PrestadorUf");
  p.Endereco.CEP = LerStr(d, "PrestadorCep");
  // Called after UF has been read, so the document's state wins and the table supplies only the
  // name.
  NomeMunicipio(p.Endereco.CodigoMunicipio, p.Endereco);
  auto& vn = f.ValoresNfse;
  auto& v = f.Servico.Valores;
  // This document states its net amount, so nothing is totalled here and the figure is copied to
  // the service's values further down.
  vn.ValorLiquidoNfse = LerDec(d, "ValorLiquidoNfse");
  vn.BaseCalculo = LerDec(d, "BaseCalculo");
  vn.Aliquota = LerDec(d, "Aliquota");
  vn.ValorIss = LerDec(d, "ValorIss");
  f.Servico.Discriminacao = RestaurarQuebras(LerStr(d, "Discriminacao"), QuebraDeLinha());
  VerificarSeConteudoEhLista(f.Servico.Discriminacao);
  v.ValorServicos = LerDec(d, "ValorServicos");
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIss = vn.ValorIss;
  v.ValorIr = LerDec(d, "ValorIr");
  v.ValorPis = LerDec(d, "ValorPis");
  v.ValorCofins = LerDec(d, "ValorCofins");
  v.ValorCsll = LerDec(d, "ValorCsll");
  v.ValorInss = LerDec(d, "ValorInss");
  // Only "false" means not withheld; a missing element counts as withheld.
  v.IssRetido = LerStr(d, "IssRetido") == "false" ? stNormal : stRetencao;
  v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
  // The discounts are not read from this document, so the values the invoice already holds are
  // used: 1000 with discounts of 50 and 20 gives 930.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(d, "TomadorRazaoSocial");
  // Only one name is read for the taker, and it fills both fields.
  t.NomeFantasia = t.RazaoSocial;
  t.IdentificacaoTomador.CpfCnpj = LerStr(d, "TomadorCpfCnpj");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(d, "TomadorInscricaoEstadual");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(d, "TomadorInscricaoMunicipal");
  t.Endereco.Endereco = LerStr(d, "TomadorEndereco");
  t.Endereco.Numero = LerStr(d, "TomadorNumero");
  t.Endereco.Complemento = LerStr(d, "TomadorComplemento");
  t.Endereco.Bairro = LerStr(d, "TomadorBairro");
  t.Endereco.CEP = LerStr(d, "TomadorCep");
  t.Endereco.CodigoMunicipio = LerStr(d, "TomadorCodigoMunicipio");
  t.Endereco.UF = LerStr(d, "TomadorUf");
  NomeMunicipio(t.Endereco.CodigoMunicipio, t.Endereco);
  f.OutrasInformacoes = RestaurarQuebras(LerStr(d, "Observacoes"), QuebraDeLinha());
  // Only "true" counts as opting in, while the flat NFS-e treats everything but "NAO" as yes.
  f.OptanteSimplesNacional = LerStr(d, "OptanteSimplesNacional") == "true" ? snSim : snNao;
}

}  // namespace vexa
